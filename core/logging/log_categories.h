#pragma once

#include <QLoggingCategory>

// One logging category per subsystem. QT_LOGGING_RULES switches them as usual, for example
// QT_LOGGING_RULES="torvel.net.debug=false;torvel.engine.info=false".
Q_DECLARE_LOGGING_CATEGORY(lcNet)      // torvel.net: requests to the service and their outcome
Q_DECLARE_LOGGING_CATEGORY(lcAuth)     // torvel.auth: sign-in, registration, token refresh
Q_DECLARE_LOGGING_CATEGORY(lcSession)  // torvel.session: session status, profile, sign-out
Q_DECLARE_LOGGING_CATEGORY(lcConfig)   // torvel.config: the configuration document and its cache
Q_DECLARE_LOGGING_CATEGORY(lcVpn)      // torvel.vpn: the tunnel's states and its monitoring
Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // torvel.engine: the proxy core process
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // torvel.ui: screens, dialogs, the window's contents
Q_DECLARE_LOGGING_CATEGORY(lcWindow)   // torvel.window: the window channel to the host
Q_DECLARE_LOGGING_CATEGORY(lcTray)     // torvel.tray: the notification-area icon
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // torvel.app: start, end, the program log itself
