// Errors of the Access file engine: a status's text, and Access's messages
// (see status.h).

#include "jet/status.h"

namespace jet {

// Builds every error value the engine reports: each function pairs one Code with fixed text,
// splices in the path, name or number it is given, and returns a new Status; nothing here keeps
// state, so the functions may be called in any order. ToString gives "OK" for success and
// otherwise the number, ": " and the description, so NoCurrentRecord().ToString() is "3021: No
// current record.". Several messages share one Code (kCannotOpen, kUnsupported, kFieldTooSmall,
// kIoError, kTypeMismatch, kNullNotAllowed, kCorrupt), so code() alone does not tell which of them
// was raised; only the description does.
std::string Status::ToString() const {
  if (ok()) return "OK";
  return std::to_string(number()) + ": " + description_;
}

// Reported under kObjectClosed, number 3420.
Status ObjectInvalid() { return Status(Code::kObjectClosed, "Object invalid or no longer set."); }

Status NoCurrentRecord() { return Status(Code::kNoCurrentRecord, "No current record."); }

Status RecordIsDeleted() { return Status(Code::kRecordDeleted, "Record is deleted."); }

Status ItemNotFound() { return Status(Code::kItemNotFound, "Item not found in this collection."); }

Status DataTypeConversion() { return Status(Code::kTypeMismatch, "Data type conversion error."); }

Status TableNotFound(const std::string& name) {
  return Status(Code::kTableNotFound,
                "The Microsoft Jet database engine could not find the "
                "input table or query '" +
                    name +
                    "'. Make sure it exists and that its name is "
                    "spelled correctly.");
}

// Paths are spliced in as given, with no quoting or escaping; an empty path yields "Could not find
// file ''.".
Status FileNotFound(const std::string& path) {
  return Status(Code::kFileNotFound, "Could not find file '" + path + "'.");
}

Status CannotOpenFile(const std::string& path) {
  return Status(Code::kCannotOpen, "Could not open file '" + path + "'.");
}

// CannotWriteFile and FileExists carry kCannotOpen (3051), the same number as CannotOpenFile, and
// differ from it only in their text.
Status CannotWriteFile(const std::string& path) {
  return Status(Code::kCannotOpen, "Could not write the file '" + path + "'.");
}

Status FileExists(const std::string& path) {
  return Status(Code::kCannotOpen, "The file '" + path + "' already exists.");
}

Status FileInUse(const std::string& path) {
  return Status(Code::kFileInUse, "Could not use '" + path + "'; file already in use.");
}

Status UnrecognizedFormat(const std::string& path) {
  return Status(Code::kNotADatabase, "Unrecognized database format '" + path + "'.");
}

// Begins with the same words as UnrecognizedFormat but carries kUnsupported (3251) rather than
// kNotADatabase (3343); FormatEncoded below does the same.
Status FormatTooNew(const std::string& path) {
  return Status(Code::kUnsupported,
                "Unrecognized database format '" + path +
                    "': files of Access 2007 and later (.accdb, ACE) are not supported.");
}

Status FormatEncoded(const std::string& path) {
  return Status(Code::kUnsupported,
                "Unrecognized database format '" + path + "': the file is encoded.");
}

Status ReadOnlyObject() {
  return Status(Code::kReadOnly, "Cannot update. Database or object is read-only.");
}

// The number is written in decimal after the fixed text, so CodePageUnsupported(1251) ends
// "(Access 97 database in code page 1251)".
Status CodePageUnsupported(int code_page) {
  return Status(Code::kUnsupported,
                "Operation is not supported for this type of object. (Access 97 database in "
                "code page " +
                    std::to_string(code_page) + ")");
}

Status UpdateWithoutEdit() {
  return Status(Code::kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
}

Status CannotUpdateField() { return Status(Code::kCannotUpdateField, "Field cannot be updated."); }

Status CurrentlyLocked() { return Status(Code::kLocked, "Could not update; currently locked."); }

Status DiskError() { return Status(Code::kIoError, "Disk or network error."); }

Status DiskErrorReading(const std::string& path) {
  return Status(Code::kIoError, "Disk or network error reading '" + path + "'.");
}

Status DiskErrorWriting(const std::string& path) {
  return Status(Code::kIoError, "Disk or network error writing '" + path + "'.");
}

// The period is added here, so what should not end with one: Corrupt("index") gives "The database
// is damaged: index.".
Status Corrupt(const std::string& what) {
  return Status(Code::kCorrupt, "The database is damaged: " + what + ".");
}

// Routed through Corrupt, so PageBeyondEnd(70) reads "3049: The database is damaged: page 70 lies
// beyond the end of the file." when shown through ToString.
Status PageBeyondEnd(uint32_t page_no) {
  return Corrupt("page " + std::to_string(page_no) + " lies beyond the end of the file");
}

Status NullNotAllowed(const std::string& field) {
  return Status(Code::kNullNotAllowed, "The field '" + field +
                                           "' cannot contain a Null value because the Required "
                                           "property for this field is set to True. Enter a "
                                           "value in this field.");
}

Status ZeroLengthNotAllowed(const std::string& field) {
  return Status(Code::kZeroLengthNotAllowed,
                "Field '" + field + "' cannot be a zero-length string.");
}

Status FieldTooSmall() {
  return Status(Code::kFieldTooSmall,
                "The field is too small to accept the amount of data you attempted to add. "
                "Try inserting or pasting less data.");
}

// Same number as the overload above; the advice sentence is replaced by the field name in
// parentheses.
Status FieldTooSmall(const std::string& field) {
  return Status(Code::kFieldTooSmall,
                "The field is too small to accept the amount of data you attempted to add. "
                "(field '" +
                    field + "')");
}

// Shares kFieldTooSmall (3163) with both FieldTooSmall overloads.
Status LongValueTooLong() {
  return Status(Code::kFieldTooSmall, "The field is too small to accept the amount of data.");
}

// Same number as DataTypeConversion, with the field name appended.
Status TypeMismatch(const std::string& field) {
  return Status(Code::kTypeMismatch, "Data type conversion error. (field '" + field + "')");
}

Status RecordTooLarge() { return Status(Code::kRecordTooLarge, "Record is too large."); }

// Shares kNullNotAllowed (3314) with NullNotAllowed but names no field.
Status NullInPrimaryKey() {
  return Status(Code::kNullNotAllowed, "Index or primary key cannot contain a Null value.");
}

// The index name is appended in parentheses after Access's full text; an empty name leaves "()".
Status DuplicateKey(const std::string& index) {
  return Status(Code::kDuplicateKey,
                "The changes you requested to the table were not successful because they would "
                "create duplicate values in the index, primary key, or relationship. Change the "
                "data in the field or fields that contain duplicate data, remove the index, or "
                "redefine the index to permit duplicate entries and try again. (" +
                    index + ")");
}

// Reported as kUnsupported, in the engine's own words.
Status KeyTooLong() {
  return Status(Code::kUnsupported, "An index key is too long for an index page.");
}

}  // namespace jet
