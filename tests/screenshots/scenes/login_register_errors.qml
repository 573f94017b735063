import QtQuick
import QtQuick.Layouts
import Torvel

// Registration with every field in error and a service message in the banner.
Item {
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TorvelTitleBar { Layout.fillWidth: true; titleColor: "#171233"; buttonColor: "#6A6486" }
        LoginPage {
            id: page
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
    function show() {
        page.form.toggleMode()
        page.form.email = "someone@mail"
        page.form.password = "abc123"
        page.form.confirm = "abc1234"
        page.form._validateAll()
    }
}
