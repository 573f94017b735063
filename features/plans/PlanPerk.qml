import QtQuick
import QtQuick.Layouts
import Torvel

// One perk line: a small accent check mark and the text on one line; nothing for an empty text.
RowLayout {
    id: root
    property string text

    visible: root.text !== ""
    spacing: 6

    TorvelIcon {
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        size: 14
        name: "check"
        color: TorvelColors.blue
    }
    CommerceLabel {
        Layout.fillWidth: true
        text: root.text
        color: TorvelColors.textSecondary
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
