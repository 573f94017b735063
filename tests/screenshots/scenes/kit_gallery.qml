import QtQuick
import QtQuick.Layouts
import Torvel

// The kit's pieces side by side: buttons, text fields, flags, logo card and the brand panel.
Item {
    property var sizes: ["1200x800"]
    TorvelBackground { anchors.fill: parent; radial: false }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        DesktopBrand { Layout.preferredWidth: 480; Layout.fillHeight: true }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 40
            spacing: 16
            LogoCard {}
            TorvelButton { Layout.fillWidth: true; text: "立即连接" }
            TorvelButton { Layout.fillWidth: true; text: "登录"; loading: true }
            TorvelButton { Layout.fillWidth: true; text: "稍后再说"; kind: TorvelButton.Outlined }
            TorvelTextField { Layout.fillWidth: true; placeholderText: "邮箱地址" }
            TorvelTextField { Layout.fillWidth: true; text: "wrong@"; error: true }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: ["HK", "TW", "JP", "SG", "MY", "US", "CA", "GB", "UK", "DE", "FR", "NL", "RU", "KR", "AU",
                            "IN", "TH", "VN", "PH", "ID", "TR", "BR", "AE", "CH", "SE", "IT", "ES", "PL", "FI", "NO", "CN", ""]
                    FlagIcon { required property string modelData; code: modelData; size: 22 }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
