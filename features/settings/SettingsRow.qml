import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Torvel

// One row of a settings card: label left, value right, a chevron when the row can be tapped.
AbstractButton {
    id: row

    property string label: ""
    property string value: ""
    property bool tappable: true
    property bool last: false

    implicitHeight: 52
    hoverEnabled: tappable
    enabled: true
    focusPolicy: tappable ? Qt.TabFocus : Qt.NoFocus
    Accessible.name: label

    HoverHandler { enabled: row.tappable; cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        color: row.tappable && row.pressed ? TorvelColors.alpha(TorvelColors.primary, 0.08)
                                           : (row.tappable && row.hovered ? TorvelColors.subtle : "transparent")
        radius: 14
        Rectangle {
            visible: !row.last
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 1
            color: TorvelColors.border
        }
    }

    contentItem: RowLayout {
        spacing: 10
        Label {
            textFormat: Text.PlainText
            text: row.label
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: TorvelColors.ink
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: row.value
            font.pixelSize: 13
            color: TorvelColors.textMuted
        }
        ScreenIcon {
            visible: row.tappable
            name: "chevronRight"
            size: 18
            color: TorvelColors.textMuted
        }
    }
    leftPadding: 16
    rightPadding: row.tappable ? 10 : 16
}
