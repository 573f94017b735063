#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class ConfigRepository;

// "用户协议" and "隐私政策": the pages the configuration document names (texts.terms_url,
// texts.privacy_url). Only http and https addresses count; without one the link is not offered.
class LegalLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString termsUrl READ termsUrl NOTIFY changed)
    Q_PROPERTY(QString privacyUrl READ privacyUrl NOTIFY changed)
    Q_PROPERTY(bool hasTerms READ hasTerms NOTIFY changed)
    Q_PROPERTY(bool hasPrivacy READ hasPrivacy NOTIFY changed)
    Q_PROPERTY(bool hasAny READ hasAny NOTIFY changed)

public:
    explicit LegalLinks(QObject *parent = nullptr);

    // The configuration repository of the program unless set otherwise (tests).
    void setRepository(ConfigRepository *repository);

    QString termsUrl() const;
    QString privacyUrl() const;
    bool hasTerms() const { return !termsUrl().isEmpty(); }
    bool hasPrivacy() const { return !privacyUrl().isEmpty(); }
    bool hasAny() const { return hasTerms() || hasPrivacy(); }

    Q_INVOKABLE void openTerms() const;
    Q_INVOKABLE void openPrivacy() const;

signals:
    void changed();

private:
    QPointer<ConfigRepository> _repository;
    QMetaObject::Connection _repositoryChanged;
};

} // namespace torvel
