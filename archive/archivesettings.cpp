/*
 * Keeps the thumbnail column setting in the first row of t_zoomImage through the archive's
 * settings dataset. open() fills the dataset, columnSetting() reads the setting,
 * setColumnSetting() changes it in memory only, and store() sends that change to the database.
 */
#include "archivesettings.h"

#include "clientdataset.h"
#include "dmdata.h"

#include <algorithm>

ArchiveSettings::ArchiveSettings(TdmData& data, ClientDataSet& settings)
    : m_data(data), m_settings(settings)
{
}

void ArchiveSettings::configureProvider(DataSetProvider& provider)
{
    provider.setUpdateStatements(
        QStringLiteral("update t_zoomImage set FDefault=:FDefault where FInterID=:FInterID"),
        QString(), QString());
}

void ArchiveSettings::open()
{
    m_data.OpenClientDataset(m_settings, QStringLiteral("select * from t_zoomImage"));
}

int ArchiveSettings::columnSetting() const
{
    if (!m_settings.isActive() || m_settings.isEmpty())
        return 0;
    const QVariant v = m_settings.value(0, m_settings.fieldIndex(QStringLiteral("FDefault")));
    // A stored value outside 0-6 is clamped rather than rejected; e.g. 9 reads as 6 and -1 as 0.
    return std::clamp(v.toInt(), 0, 6);
}

void ArchiveSettings::setColumnSetting(int setting)
{
    if (!m_settings.isActive() || m_settings.isEmpty())
        return;
    m_settings.first();
    m_settings.edit();
    m_settings.setValue(QStringLiteral("FDefault"), setting);
    m_settings.post();
}

bool ArchiveSettings::store()
{
    if (!m_settings.isActive())
        return true;
    // Posts an edit still open, so changeCount includes it; with no change, nothing reaches the
    // database.
    m_settings.checkBrowseMode();
    return m_settings.changeCount() == 0 || m_data.ApplyUpdateCDSToDB({&m_settings});
}
