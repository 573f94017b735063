import QtQuick
import Torvel

// "套餐": the plans screen opened on top of the tabs; the bar holds the title.
ShellPushedPage {
    id: page
    objectName: "plansPage"
    title: "套餐"
    readonly property PlansModel model: tab.model
    onBack: Services.navigator.back()

    PlansTab {
        id: tab
        anchors.fill: parent
        showsTitle: false
    }
}
