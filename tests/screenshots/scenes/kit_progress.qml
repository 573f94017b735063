import QtQuick
import Torvel

// The root screen while the stored sign-in is read.
TorvelApp {
}
