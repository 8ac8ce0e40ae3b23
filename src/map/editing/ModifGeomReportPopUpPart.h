#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// One line of the validation report: the pin picture of its kind of change,
// then its title.
class ModifGeomReportPopUpPart : public QWidget {
    Q_OBJECT
public:
    static inline const QString TYPE_ADDED = QStringLiteral("added");
    static inline const QString TYPE_EDITED = QStringLiteral("edited");
    static inline const QString TYPE_DELETED = QStringLiteral("deleted");
    static inline const QString UNKNOWN_TYPE_LOG = QStringLiteral("Impossible de déterminer le type");

    // The picture is the pin of the type; an unknown type leaves it empty.
    ModifGeomReportPopUpPart(const QString& type, const QString& title, const QImage& picture,
                             QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& type() const { return m_type; }
    QLabel* img() const { return m_img; }
    QLabel* label() const { return m_label; }

private:
    QString m_title;
    QString m_type;
    QLabel* m_img;
    QLabel* m_label;
};
