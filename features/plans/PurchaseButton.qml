import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The purchase button of both plans layouts: 52 high on the brand gradient; while a purchase
// runs it reads "正在创建订单…" and ignores taps.
AbstractButton {
    id: control
    objectName: "purchaseButton"

    property bool busy: false

    implicitHeight: 52
    enabled: !busy
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Item {
        TorvelShadow {
            anchors.fill: parent
            anchors.margins: -14
            anchors.bottomMargin: -22
            radius: 14
            blur: 16
            offsetY: 8
            color: TorvelColors.alpha(TorvelColors.primary, 0.22)
            visible: control.enabled
        }
        TorvelGradient {
            anchors.fill: parent
            radius: 14
            kind: TorvelGradient.Brand
            opacity: control.enabled ? 1 : 0.6
        }
        ButtonVeil {
            button: control
            radius: 14
        }
    }
    contentItem: ButtonText {
        text: control.text
        color: "white"
        font.pixelSize: 16
        font.weight: Font.ExtraBold
    }
}
