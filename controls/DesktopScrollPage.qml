import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// A wide screen's scrolling page: its title, then the page's own content in one column 32 pixels
// in from the sides.
Flickable {
    id: root

    // Empty where a bar above already names the screen.
    property string title
    property alias spacing: column.spacing
    default property alias content: column.data

    contentWidth: width
    contentHeight: column.implicitHeight + 48
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        x: 32
        y: 12
        width: root.width - 64

        CommerceLabel {
            visible: root.title !== ""
            text: root.title
            font.pixelSize: 24
            font.weight: Font.ExtraBold
        }
    }
}
