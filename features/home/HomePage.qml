import QtQuick
import Torvel

// The first tab of the main shell: the busy view while the tunnel changes, the wide layout from
// 900 pixels of window width on, the narrow layout otherwise.
Item {
    id: root
    objectName: "homePage"

    signal openAccount()
    signal goPlans()

    property ConnectionServices services: Services.connection
    readonly property HomeModel model: homeModel

    function showConnectSheet() { connectSheet.open() }
    function pickRoutingMode() { routingPicker.open() }

    HomeModel {
        id: homeModel
        services: root.services
        windowWidth: root.Window.width > 0 ? root.Window.width : root.width
        windowHeight: root.Window.height > 0 ? root.Window.height : root.height
    }

    Loader {
        id: presentation
        anchors.fill: parent
        sourceComponent: homeModel.presentation === "busy" ? (homeModel.busyWide ? wideBusy : narrowBusy)
                       : homeModel.presentation === "wide" ? wide : narrow
    }

    // The presentations reach the page's model and signals by id. Qt 6.4's Loader cannot create
    // components bound to this file (ComponentBehavior: Bound), so the lint cannot see those ids.
    // qmllint disable unqualified
    Component {
        id: narrow
        HomeNarrow {
            model: homeModel
            onOpenConnectSheet: root.showConnectSheet()
            onOpenRoutingPicker: root.pickRoutingMode()
            onGoPlans: root.goPlans()
        }
    }
    Component {
        id: wide
        DesktopHome {
            model: homeModel
            onOpenAccount: root.openAccount()
            onGoPlans: root.goPlans()
        }
    }
    Component {
        id: narrowBusy
        HomeBusyView { model: homeModel }
    }
    Component {
        id: wideBusy
        ConnectingDesktop { model: homeModel }
    }
    // qmllint enable unqualified

    BottomSheet {
        id: connectSheet
        objectName: "connectSheetPopup"
        fullHeight: true
        ConnectSheet {
            width: parent.width
            services: root.services
        }
    }

    RoutingPickerSheet {
        id: routingPicker
        options: homeModel.narrowTexts.routingOptions
        note: "修改后需重新连接生效"
        accent: TorvelColors.primary
        onChosen: (mode) => homeModel.pickRoutingMode(mode)
    }
}
