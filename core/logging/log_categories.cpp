#include "core/logging/log_categories.h"

Q_LOGGING_CATEGORY(lcNet, "torvel.net")
Q_LOGGING_CATEGORY(lcAuth, "torvel.auth")
Q_LOGGING_CATEGORY(lcSession, "torvel.session")
Q_LOGGING_CATEGORY(lcConfig, "torvel.config")
Q_LOGGING_CATEGORY(lcVpn, "torvel.vpn")
Q_LOGGING_CATEGORY(lcEngine, "torvel.engine")
Q_LOGGING_CATEGORY(lcUi, "torvel.ui")
Q_LOGGING_CATEGORY(lcWindow, "torvel.window")
Q_LOGGING_CATEGORY(lcTray, "torvel.tray")
Q_LOGGING_CATEGORY(lcApp, "torvel.app")
