import QtQuick
import Torvel

Item {
    BetaRow {}
}
