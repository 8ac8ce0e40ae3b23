/*
 * Keeps a list row in step with the package it shows. Setting the row's data moves its listeners
 * to the new package; state and progress events then rewrite the package's `message`, and the row
 * is drawn again from it. The text lives on the package, so it is still there when another row
 * takes that package over.
 */
#include "offline/OfflineDataItemRenderer.h"

#include "offline/OfflineDatasView.h"
#include "protocol/net/ProgressEvent.h"

#include <cmath>

OfflineDataItemRenderer::OfflineDataItemRenderer(QWidget* parent) : ClickableDecoratorItemRendererAS(parent)
{
    setFieldReader([](const QVariant& data, const QString& field) {
        const OfflineDataPtr package = data.value<OfflineDataPtr>();
        if (field == QLatin1String("label"))
            return package ? package->label : QString();
        return odMessageFunction(package);
    });
    setMessageField(QStringLiteral("message"));
}

OfflineDataItemRenderer::~OfflineDataItemRenderer()
{
    // The package is shared and can outlive the row, so it must drop its listeners on it.
    follow(nullptr);
}

void OfflineDataItemRenderer::setData(const QVariant& data)
{
    follow(data.value<OfflineDataPtr>());
    ClickableDecoratorItemRendererAS::setData(data);
}

void OfflineDataItemRenderer::follow(const OfflineDataPtr& package)
{
    // A row given the same package again keeps its listeners as they are.
    if (m_package == package)
        return;
    if (m_package)
        m_package->removeEventListenersOf(this);
    m_package = package;
    if (!m_package)
        return;
    m_package->addEventListener(OfflineData::STATE_CHANGED, this, &OfflineDataItemRenderer::onStateChanged);
    m_package->addEventListener(ProgressEvent::PROGRESS, this, &OfflineDataItemRenderer::onProgress);
}

QString OfflineDataItemRenderer::odMessageFunction(const OfflineDataPtr& package)
{
    if (!package)
        return QString();
    return package->message + QStringLiteral(" (") + package->size + QLatin1Char(')');
}

QString OfflineDataItemRenderer::progressText(qint64 loaded, qint64 total)
{
    // A server that sends no length: the bytes received so far.
    if (total <= 0)
        return DOWNLOADING_PREFIX + OfflineDatasView::formatFileSize(loaded);
    // Rounded to the nearest whole percent: 2 bytes of 3 give 67.
    return DOWNLOADING_PREFIX + QString::number(std::llround(double(loaded) / double(total) * 100.0))
        + QLatin1Char('%');
}

void OfflineDataItemRenderer::onStateChanged(Event&)
{
    if (m_package->state() == OfflineDataState::AVAILABLE)
        m_package->message = NOT_DOWNLOADED;
    else if (m_package->state() == OfflineDataState::DOWNLOADED)
        m_package->message = DOWNLOADED;
    else
        return;
    // The base class is called directly because the package, and so the listeners, stay the same.
    ClickableDecoratorItemRendererAS::setData(data());
}

void OfflineDataItemRenderer::onProgress(Event& event)
{
    const auto& progress = static_cast<ProgressEvent&>(event);
    m_package->message = progressText(progress.bytesLoaded(), progress.bytesTotal());
    ClickableDecoratorItemRendererAS::setData(data());
}
