import QtQuick
import Torvel

// A bold title over a muted subtitle, each cut at the right edge when too long (a node card, the
// connect sheet's protocol card).
Column {
    id: root

    property string title
    property string subtitle

    spacing: 2

    CommerceLabel {
        width: parent.width
        text: root.title
        elide: Text.ElideRight
        font.pixelSize: 15
        font.weight: Font.ExtraBold
    }
    CommerceLabel {
        width: parent.width
        text: root.subtitle
        elide: Text.ElideRight
        color: TorvelColors.textMuted
        font.pixelSize: 12
    }
}
