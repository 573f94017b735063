import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The theme's text field: filled with the card surface, rounded 12, border in the border colour,
// 1.4 wide in the primary colour when focused, in the danger colour when `error` is set.
TextField {
    id: control
    property bool error: false

    implicitHeight: 48
    leftPadding: 14
    rightPadding: 14
    color: TorvelColors.ink
    placeholderTextColor: TorvelColors.textMuted
    selectionColor: TorvelColors.alpha(TorvelColors.primary, 0.3)
    selectedTextColor: TorvelColors.ink
    font.family: TorvelTheme.fontFamily
    font.pixelSize: 14

    background: Rectangle {
        radius: 12
        color: TorvelColors.card
        border.width: control.activeFocus || control.error ? 1.4 : 1
        border.color: control.error ? TorvelColors.danger : control.activeFocus ? TorvelColors.primary : TorvelColors.border
    }
}
