import QtQuick
import Torvel

Item {
    // A name that ends in a type's name is not a use of it.
    property bool showsAlphaModel: false
    BetaRow {}
}
