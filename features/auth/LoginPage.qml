import QtQuick

// Stand-in until the sign-in screen arrives; the root needs a component by this name.
Item {
    signal completed()
}
