#pragma once
#include "core/net/client.h"
#include "services/screen_services.h"
#include "app/app_main.h"

class AlphaModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
};

struct AlphaRow {
    Q_GADGET
    QML_VALUE_TYPE(alphaRow)
};
