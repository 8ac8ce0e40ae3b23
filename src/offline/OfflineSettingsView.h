#pragma once

#include "app/shell/View.h"

#include <functional>

class BackButton;
class BasicButton;
class QCheckBox;

// "Travail hors-ligne": switches between online and offline work and the
// automatic sending of pending edits, and leads to the packages and
// pending-edits screens. The only way back from offline work to online work.
class OfflineSettingsView : public View {
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Travail hors-ligne");
    static inline const QString OFFLINE_LABEL = QStringLiteral("Travailler avec les données hors-ligne");
    static inline const QString DATAS_LABEL = QStringLiteral("Données hors-ligne");
    static inline const QString SYNC_LABEL = QStringLiteral("Envoi automatique au retour du réseau");
    static inline const QString PENDING_LABEL = QStringLiteral("Envois en attente");

    struct Services {
        // Empties the proximity results and asks the switched-on searches again.
        std::function<void()> resetProximitySearches;
    };

    explicit OfflineSettingsView(Services services, QWidget* parent = nullptr);

    QCheckBox* offlineCheckBox() const { return m_offlineCheckBox; }
    QCheckBox* syncCheckBox() const { return m_syncCheckBox; }
    BasicButton* datasButton() const { return m_datasButton; }
    BasicButton* pendingButton() const { return m_pendingButton; }

private:
    void onOfflineToggled(bool ticked);
    void onSyncToggled(bool ticked);
    void request(const QString& viewId);

    Services m_services;
    BackButton* m_backButton;
    QCheckBox* m_offlineCheckBox;
    BasicButton* m_datasButton;
    QCheckBox* m_syncCheckBox;
    BasicButton* m_pendingButton;
};
