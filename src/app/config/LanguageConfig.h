#pragma once

#include <QObject>
#include <QString>

// Language of the theme (LANGUAGE); kept, not used.
class LanguageConfig {
    Q_GADGET
    Q_PROPERTY(QString lang MEMBER lang)
public:
    QString lang = QStringLiteral("fr");
};
