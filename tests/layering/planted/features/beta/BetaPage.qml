import QtQuick
import Torvel

// AlphaModel in a comment is no use.
Item {
    objectName: "AlphaModel"
    AlphaModel {}
    BetaRow {}
    SharedButton {}
}
