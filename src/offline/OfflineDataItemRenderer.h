#pragma once

#include "app/widgets/ClickableDecoratorItemRendererAS.h"
#include "offline/OfflineData.h"

#include <QMetaType>

Q_DECLARE_METATYPE(OfflineDataPtr)

// A package's row: its label, then its state text and size. The row follows
// its package: the state text changes with the state and the progress.
class OfflineDataItemRenderer : public ClickableDecoratorItemRendererAS {
    Q_OBJECT
public:
    static inline const QString NOT_DOWNLOADED = QStringLiteral("Non téléchargé");
    static inline const QString DOWNLOADED = QStringLiteral("Téléchargé");
    static inline const QString DOWNLOADING_PREFIX = QStringLiteral("Téléchargement en cours : ");

    explicit OfflineDataItemRenderer(QWidget* parent = nullptr);
    ~OfflineDataItemRenderer() override;

    void setData(const QVariant& data) override;
    OfflineDataPtr package() const { return m_package; }

    // `message` + " (" + `size` + ")"; empty without a package.
    static QString odMessageFunction(const OfflineDataPtr& package);
    // The state text of a running download.
    static QString progressText(qint64 loaded, qint64 total);

private:
    void follow(const OfflineDataPtr& package);
    void onStateChanged(Event& event);
    void onProgress(Event& event);

    OfflineDataPtr m_package;
};
