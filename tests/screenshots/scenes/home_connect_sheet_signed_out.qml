import QtQuick
import Torvel
import "support"

// The connect sheet for a signed-out user: sign-in in place.
Item {
    DemoConnection { sessionStatus: "loggedOut"; planName: ""; daysLeft: -10000; lastNodeName: "" }
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { id: page; anchors.fill: parent }
    function show() { page.showConnectSheet() }
}
