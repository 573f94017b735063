import QtQuick
import QtQuick.Layouts
import Torvel

// The narrow home: announcement bar, a scrolling body centred in the space above the bottom
// button, and the bottom button.
Rectangle {
    id: root
    required property HomeModel model
    signal openConnectSheet()
    signal openRoutingPicker()
    signal goPlans()

    color: TorvelColors.backgroundAlt

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The operator's announcement; takes no room while hidden.
        AnnouncementBar {
            objectName: "announcementBar"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            config: Services.config
        }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: Math.max(height, content.implicitHeight + 32)
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: content
                width: Math.min(body.width - 40, 520)
                x: (body.width - width) / 2
                y: Math.max(16, (body.contentHeight - implicitHeight) / 2)
                spacing: 14

                ExpiredBanner {
                    visible: root.model.narrowTexts.showExpired
                    Layout.fillWidth: true
                    onRenew: root.openConnectSheet()
                }
                HomeStatusPill {
                    Layout.alignment: Qt.AlignHCenter
                    text: root.model.narrowTexts.pillText
                    tone: root.model.narrowTexts.pillTone
                }
                HomeDial {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    model: root.model
                }
                Text {
                    textFormat: Text.PlainText
                    visible: root.model.narrowTexts.showHint
                    Layout.alignment: Qt.AlignHCenter
                    text: "未连接 · 点击圆形按钮开始"
                    color: TorvelColors.textMuted
                    font.family: TorvelTheme.fontFamily
                    font.pixelSize: 12
                }
                HomeMiniCard {
                    Layout.fillWidth: true
                    label: "分流模式"
                    value: root.model.narrowTexts.routeModeLabel
                    onTapped: root.openRoutingPicker()
                }
                HomeSubscribeCard {
                    visible: root.model.narrowTexts.showSubscribe
                    Layout.fillWidth: true
                    onSubscribe: root.goPlans()
                }
                ConnectErrorCard {
                    visible: root.model.narrowTexts.showFailure
                    Layout.fillWidth: true
                    message: root.model.narrowTexts.failureMessage
                    onRetry: root.model.retry()
                    onSwitchProtocol: root.openConnectSheet()
                }
                HomeUsageCard {
                    visible: root.model.connected
                    Layout.fillWidth: true
                    model: root.model
                }
                // The "home_banner" ad; takes no room unless the configuration fills it.
                AdSlotView {
                    objectName: "adSlot"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    config: Services.config
                    slotId: "home_banner"
                    inset: 0
                }
            }
        }

        HomeBottomAction {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 14
            model: root.model
        }
    }
}
