import QtQuick
import Torvel

// The list of an account screen. Its rows reach the screen through `rowAction` (they are built
// by the list, away from the screen's own ids); `summary` is shown above the first row.
ListView {
    id: list

    property string summary

    signal rowAction(string action, var value)

    header: list.summary !== "" ? summaryHeader : null

    Component {
        id: summaryHeader
        CommerceLabel {
            width: ListView.view ? ListView.view.width : 0
            bottomPadding: 10
            text: (ListView.view as AccountListView)?.summary ?? ""
            color: TorvelColors.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
