import QtQuick
import QtQuick.Layouts
import Torvel

// The second tab of the main shell: the service's nodes as rows (narrow) or cards (wide).
Rectangle {
    id: root
    objectName: "nodesTab"

    signal goHome()

    property ConnectionServices services: Services.connection
    readonly property NodesModel model: nodesModel

    // Called by the shell each time the tab is selected.
    function reload() { nodesModel.reload() }

    color: TorvelColors.backgroundAlt

    NodesModel {
        id: nodesModel
        services: root.services
        onGoHome: root.goHome()
        onSnack: (text) => snackBar.show(text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Column {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.bottomMargin: 12
            spacing: 4
            CommerceLabel {
                text: "选择节点"
                color: TorvelColors.ink
                font.pixelSize: 20
                font.weight: Font.ExtraBold
            }
            CommerceLabel {
                objectName: "nodesSubtitle"
                text: nodesModel.subtitle
                color: TorvelColors.textMuted
                font.pixelSize: 13
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: nodesModel.useGrid(width) ? grid : narrowBody
        }
    }

    // Both layouts take the tab's model by id. Qt 6.4's Loader cannot create components bound to
    // this file (ComponentBehavior: Bound), so the lint cannot see that id.
    // qmllint disable unqualified
    Component {
        id: grid
        NodeGridDesktop { model: nodesModel }
    }
    Component {
        id: narrowBody
        NodesNarrowList { model: nodesModel }
    }
    // qmllint enable unqualified

    SnackBar {
        id: snackBar
        anchors.bottomMargin: 90
        duration: 2000
    }
}
