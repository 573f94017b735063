import QtQuick

Item {
    property alphaRow row
}
