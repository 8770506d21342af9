#pragma once

#include <string>

#include <curl/curl.h>

// A folder of certificate authorities as OpenSSL reads one (libcurl's
// CURLOPT_CAPATH): its files named by the hash of a subject ("5ad8a5d6.0"),
// each looked up only when a chain being checked names that subject.
// libcurl keeps the store it builds from a file of certificate authorities
// for later connections only when no folder is named beside the file; built
// anew, a system's file costs tens of milliseconds a connection. A folder
// whose every certificate the file already holds adds nothing to it, and can
// be left out:
//     if (CertificateFolder::isCoveredBy(folder, file)) /* the file alone */;
namespace CertificateFolder {

// Whether every PEM block in the folder's hash-named files is also in the
// file, with the same label and the same bytes (line breaks aside). A missing
// folder, or one without such files, is covered by any file that can be
// read. Whenever it cannot tell (the file or a hash-named file cannot be read
// whole, one of those files holds no PEM block, or either is larger than a
// store ever is), the answer is no: the folder is then kept.
bool isCoveredBy(const std::string &folder, const std::string &file);

// Leaves libcurl's default folder of certificate authorities out of the
// handle's transfer when the file it checks servers against (`file` when
// given, else its default one) already holds every certificate in it.
// libcurl then keeps the store it builds from the file for the next
// connections of the multi handle (from 7.87 on), instead of reading the
// whole file again for each. Nothing is trusted less: everything the folder
// would have added is there.
void leaveOutIfRedundant(CURL *handle, const std::string &file);

} // namespace CertificateFolder
