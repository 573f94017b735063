import QtQuick
import QtQuick.Layouts
import Torvel

// No plans in the configuration: a price tag, "套餐暂不可用" and "重试", which asks the service
// for the configuration again.
Item {
    id: root
    // The configuration is being fetched again.
    property bool busy: false
    signal retry()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 360)
        spacing: 0

        EmptyBadge {
            Layout.alignment: Qt.AlignHCenter
            TorvelIcon {
                anchors.centerIn: parent
                width: 34
                height: 34
                size: 34
                name: "local_offer"
                color: TorvelColors.primary
            }
        }
        CommerceLabel {
            Layout.topMargin: 18
            Layout.alignment: Qt.AlignHCenter
            text: "套餐暂不可用"
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }
        CommerceLabel {
            Layout.topMargin: 8
            Layout.alignment: Qt.AlignHCenter
            text: "请检查网络后重试。"
            color: TorvelColors.textMuted
        }
        TorvelButton {
            objectName: "plansRetry"
            Layout.topMargin: 20
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 44
            kind: TorvelButton.Outlined
            text: "重试"
            loading: root.busy
            onClicked: root.retry()
        }
    }
}
