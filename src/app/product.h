#pragma once

#include <QString>

// Fixed texts of the product.
namespace Product {
inline const QString Name = QStringLiteral("Parcelwick");
// The id of the desktop entry, the icon, the AppStream component and the session bus name.
inline const QString ApplicationId = QStringLiteral(PARCELWICK_APP_ID);
inline const QString Version = QStringLiteral(PARCELWICK_VERSION);
// Where users send screenshots of error boxes; also the first example recipient.
inline const QString SupportAddress = QStringLiteral("support@parcelwick.example");
// The second example recipient.
inline const QString SalesAddress = QStringLiteral("hello@parcelwick.example");
} // namespace Product
