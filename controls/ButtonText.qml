import QtQuick
import Torvel

// A button's text, centred on its face.
CommerceLabel {
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
