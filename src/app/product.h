#pragma once

#include <QString>

// Fixed texts of the product.
namespace Product {
inline const QString Name = QStringLiteral("Parcelwick");
// Where users send screenshots of error boxes; also the first example recipient.
inline const QString SupportAddress = QStringLiteral("support@parcelwick.example");
// The second example recipient.
inline const QString SalesAddress = QStringLiteral("hello@parcelwick.example");
} // namespace Product
