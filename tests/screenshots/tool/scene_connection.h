#pragma once

#include "support/fake_connection_services.h"

#include <QDateTime>
#include <QQmlParserStatus>
#include <QVariantList>

namespace torvel::scenes {

// Connection state for screenshot scenes: a scene declares one `SceneConnection` with the tunnel
// and session fields it wants to show, and the object makes itself the connection screens'
// services (ScreenServices) once complete. Times are given relative to the moment the scene was
// built, so the screens' own tickers keep running from there. Operations are the test fake's;
// failures are worded as the program words them.
class SceneConnection : public test::FakeConnectionServices, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // "idle", "connecting", "connected", "disconnecting" or "failed".
    Q_PROPERTY(QString tunnelState MEMBER _tunnelState NOTIFY edited)
    Q_PROPERTY(QString protocol MEMBER _protocol NOTIFY edited)
    Q_PROPERTY(QString routingMode MEMBER _routingMode NOTIFY edited)
    Q_PROPERTY(QString errorMessage MEMBER _errorMessage NOTIFY edited)
    // Seconds since the tunnel came up; negative for none.
    Q_PROPERTY(int connectedSecondsAgo MEMBER _connectedSecondsAgo NOTIFY edited)
    Q_PROPERTY(int step MEMBER _step NOTIFY edited)
    // Milliseconds since the current connection step began.
    Q_PROPERTY(int stepMsAgo MEMBER _stepMsAgo NOTIFY edited)
    Q_PROPERTY(QString nodeCode MEMBER _nodeCode NOTIFY edited)
    Q_PROPERTY(QString nodeName MEMBER _nodeName NOTIFY edited)
    Q_PROPERTY(QString nodeRegion MEMBER _nodeRegion NOTIFY edited)
    Q_PROPERTY(QString nodeDescription MEMBER _nodeDescription NOTIFY edited)
    Q_PROPERTY(QString selectedCode MEMBER _selectedCode NOTIFY edited)
    Q_PROPERTY(QString selectedName MEMBER _selectedName NOTIFY edited)
    Q_PROPERTY(QString lastNodeName MEMBER _lastNodeName NOTIFY edited)
    Q_PROPERTY(QString clientAddress MEMBER _clientAddress NOTIFY edited)
    Q_PROPERTY(QString exitIp MEMBER _exitIp NOTIFY edited)
    Q_PROPERTY(int latencyMs MEMBER _latencyMs NOTIFY edited)
    Q_PROPERTY(double downRate MEMBER _downRate NOTIFY edited)
    Q_PROPERTY(double upRate MEMBER _upRate NOTIFY edited)
    Q_PROPERTY(QVariantList rateSamples MEMBER _rateSamples NOTIFY edited)
    // The node list the service answers (objects as the service sends them).
    Q_PROPERTY(QVariantList nodes MEMBER _nodes NOTIFY edited)
    // "loggedIn", "loggedOut" or "restoring".
    Q_PROPERTY(QString sessionStatus MEMBER _sessionStatus NOTIFY edited)
    Q_PROPERTY(QString sessionMessage MEMBER _sessionMessage NOTIFY edited)
    Q_PROPERTY(QString planName MEMBER _planName NOTIFY edited)
    // Whole days until the plan ends (negative: ended that long ago); none below -9999.
    Q_PROPERTY(int daysLeft MEMBER _daysLeft NOTIFY edited)
    Q_PROPERTY(double quotaBytes MEMBER _quotaBytes NOTIFY edited)
    Q_PROPERTY(double usedBytes MEMBER _usedBytes NOTIFY edited)

public:
    explicit SceneConnection(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    QString userMessage(std::exception_ptr error) const override;
    QString friendlyError(const QString &text) const override;

Q_SIGNALS:
    void edited();

private:
    void takeEdits();
    std::vector<Json> nodeList() const;
    home::TunnelFacts tunnelFacts() const;
    home::SessionFacts sessionFactsNow() const;

    QDateTime _builtAt = QDateTime::currentDateTime();

    QString _tunnelState = QStringLiteral("idle");
    QString _protocol = QStringLiteral("vless-reality");
    QString _routingMode = QStringLiteral("smart");
    QString _errorMessage;
    int _connectedSecondsAgo = -1;
    int _step = 0;
    int _stepMsAgo = 0;
    QString _nodeCode;
    QString _nodeName;
    QString _nodeRegion;
    QString _nodeDescription;
    QString _selectedCode;
    QString _selectedName;
    QString _lastNodeName;
    QString _clientAddress;
    QString _exitIp;
    int _latencyMs = -1;
    double _downRate = 0;
    double _upRate = 0;
    QVariantList _rateSamples;
    QVariantList _nodes;
    QString _sessionStatus = QStringLiteral("loggedIn");
    QString _sessionMessage;
    QString _planName;
    int _daysLeft = -10000;
    double _quotaBytes = 0;
    double _usedBytes = 0;
};

} // namespace torvel::scenes
