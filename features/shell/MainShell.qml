import QtQuick

// Stand-in until the main shell arrives; the root needs a component by this name.
Item {
}
