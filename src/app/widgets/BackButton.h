#pragma once

#include <QPushButton>

// The back button of the screens' navigation area. On iOS, or when a
// permanent label is set, it reads that label ("Retour" without one), and on
// iOS it has no icon; elsewhere it shows only its arrow. The screen that holds
// it decides what a tap does.
class BackButton : public QPushButton {
    Q_OBJECT
public:
    static inline const QString DEFAULT_LABEL = QStringLiteral("Retour");
    // Shared by every back button made from then on; null: none.
    static inline QString PERMANENT_LABEL;

    explicit BackButton(QWidget* parent = nullptr);

    bool hasArrow() const { return !icon().isNull(); }
};
