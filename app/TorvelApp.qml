import QtQuick
import QtQuick.Layouts
import Torvel

// The root screen: the radial background under everything, and the top-level page chosen by
// the session status.
Item {
    id: root
    anchors.fill: parent

    TorvelBackground {
        anchors.fill: parent
        radial: true
    }

    Loader {
        id: page
        objectName: "rootPage"
        anchors.fill: parent
        sourceComponent: Services.page === Services.Main ? mainPage
                       : Services.page === Services.Login ? loginPage : progressPage
    }

    Component {
        id: progressPage
        StartupProgressPage {}
    }

    Component {
        id: mainPage
        MainShell {}
    }

    Component {
        id: loginPage
        ColumnLayout {
            spacing: 0
            TorvelTitleBar {
                Layout.fillWidth: true
                titleColor: "#171233"
                buttonColor: "#6A6486"
            }
            LoginPage {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }
}
