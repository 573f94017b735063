import QtQuick
import Torvel

// Text in the product's font and ink colour; screens set size, weight and colour as needed.
Text {
    textFormat: Text.PlainText
    font.family: TorvelTheme.fontFamily
    font.pixelSize: 13
    color: TorvelColors.ink
}
