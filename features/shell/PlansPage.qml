import QtQuick
import Torvel

// "套餐": the plans screen opened on top of the tabs.
ShellPushedPage {
    id: page
    title: "套餐"
    onBack: ShellNavigator.pop()

    ShellTabSlot {
        anchors.fill: parent
        page: "PlansTab"
    }
}
