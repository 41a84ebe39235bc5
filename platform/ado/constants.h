#pragma once
// The data-access constants the system's code passes by name or by number:
// cursor and lock types, command types, data types, parameter directions,
// states, schemas and the error numbers callers test for.

namespace ado {

enum CursorLocationEnum : int { adUseNone = 1, adUseServer = 2, adUseClient = 3 };

enum CursorTypeEnum : int {
    adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3
};

enum LockTypeEnum : int {
    adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

// Command types, and the execute options that may be added to one.
enum CommandTypeEnum : int {
    adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8,
    adCmdFile = 256, adCmdTableDirect = 512,
    adAsyncExecute = 0x10, adAsyncFetch = 0x20, adAsyncFetchNonBlocking = 0x40, adExecuteNoRecords = 0x80
};

enum DataTypeEnum : int {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBSTR = 8, adError = 10, adBoolean = 11, adVariant = 12, adDecimal = 14, adTinyInt = 16,
    adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adUnsignedInt = 19, adBigInt = 20, adGUID = 72,
    adBinary = 128, adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134,
    adDBTimeStamp = 135, adVarNumeric = 139, adVarChar = 200, adLongVarChar = 201, adVarWChar = 202,
    adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205
};

enum ParameterDirectionEnum : int {
    adParamUnknown = 0, adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3, adParamReturnValue = 4
};

enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1, adStateConnecting = 2, adStateExecuting = 4 };

enum EditModeEnum : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };

enum FieldAttributeEnum : int {
    adFldUnspecified = -1, adFldMayDefer = 0x2, adFldUpdatable = 0x4, adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10, adFldIsNullable = 0x20, adFldMayBeNull = 0x40, adFldLong = 0x80,
    adFldRowID = 0x100, adFldKeyColumn = 0x8000
};

enum SearchDirectionEnum : int { adSearchBackward = -1, adSearchForward = 1 };

enum BookmarkEnum : int { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };

enum PositionEnum : int { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

enum FilterGroupEnum : int { adFilterNone = 0 };

enum AffectEnum : int { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

enum SchemaEnum : int { adSchemaColumns = 4, adSchemaTables = 20 };

// Error numbers, as VB's Err.Number shows them.
enum ErrorNumberEnum : int {
    adErrInvalidArgument = 3001,
    adErrNoCurrentRecord = 3021,
    adErrIllegalOperation = 3219,
    adErrFeatureNotAvailable = 3251,
    adErrItemNotFound = 3265,
    adErrDataConversion = 3421,
    adErrObjectClosed = 3704,
    adErrObjectOpen = 3705,
    adErrProviderNotFound = 3706,
    adErrInvalidConnection = 3709,
    // Errors reported by the provider.
    adErrProviderFailed = -2147467259,        // unspecified provider failure (cannot connect ...)
    adErrCommandFailed = -2147217900,         // the statement failed (syntax, constraint ...)
    adErrCommandTextNotSet = -2147217908,
    adErrInitString = -2147217805,            // the connection text is malformed
    adErrMultipleStep = -2147217887,          // a value could not be stored in a field or parameter
    adErrRowNotLocated = -2147217864,         // the row to update or delete is no longer there
    adErrTimeout = -2147217871,
    adErrTransaction = -2147168237,           // transaction already active / none active
};

}  // namespace ado
