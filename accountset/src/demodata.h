#pragma once
// The generated business data of the demo account set: two months of stock
// movements, till sales and payments, member card movements and fund bills,
// ending in the stock balances, all relative to the demo's today.
#include <cstdint>
#include <string>

#include <QDate>
#include <QDateTime>

#include "accountset/accountset.h"

struct sqlite3;

namespace accountset::detail {

struct GenOptions {
    int scale = 1;
    QDate today;           // the demo's today
    QDateTime now;         // till sales of today lie before this moment
    uint32_t seed = 20240601;
};

// The days of movements before today (the account set starts that many days
// before its creation).
constexpr int kHistoryDays = 60;

// The generator's options for a creation's (the scale and the demo's
// today); raises vb::Error for a scale or day out of bounds.
GenOptions GenOptionsOf(const CreateOptions& options);

// Fills an empty database on the raw connection, inside the caller's
// transaction: the scripts' schema and static rows, the users' passwords and
// the generated business data, each value as its column keeps it (or, with
// keepToScale false, as it was computed: a reader that copies the rows
// elsewhere rounds them as it reads, see PlacesKept).
void FillAccountSet(sqlite3* db, const GenOptions& options, bool keepToScale = true);

// The decimal places a column of that declared type keeps of a value
// computed in a double (rounded as the adapter rounds, RoundDecimal): a
// decimal's scale, a money's four; -1 for a column of another type.
int PlacesKept(const std::string& decl);

// Fills the business tables of an account set whose static data is loaded.
// Runs on the raw connection inside the caller's transaction.
void GenerateDemoData(sqlite3* db, const GenOptions& options);

// Derives what the retail reports read from the generated rows (after
// GenerateDemoData).
void DeriveRetailData(sqlite3* db, const GenOptions& options);
// Derives what the sales reports read (after GenerateDemoData).
void DeriveSalesData(sqlite3* db, const GenOptions& options);
// Derives what the receivables and fund reports read (after DeriveSalesData).
void DeriveSales2Data(sqlite3* db, const GenOptions& options);
// Derives what the member reports read (after GenerateDemoData).
void DeriveMemberData(sqlite3* db, const GenOptions& options);
// Derives what the purchase reports read (after GenerateDemoData).
void DerivePurchaseData(sqlite3* db, const GenOptions& options);

}  // namespace accountset::detail
