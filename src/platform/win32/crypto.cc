// MD5 and DES from the system's CryptoAPI (the Microsoft enhanced provider),
// so that the Windows build carries no crypto library of its own.
#include "platform/crypto.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>

namespace qm::crypto {

namespace {

constexpr DWORD kDesBlock = 8;

// A provider context for hashing and ciphers with ephemeral keys only.
class Provider {
 public:
  Provider() {
    if (!CryptAcquireContextW(&handle_, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL,
                              CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
      handle_ = 0;
    }
  }
  ~Provider() {
    if (handle_) CryptReleaseContext(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  HCRYPTPROV get() const { return handle_; }

 private:
  HCRYPTPROV handle_ = 0;
};

BYTE* Bytes(std::string& text) { return reinterpret_cast<BYTE*>(text.data()); }

}  // namespace

std::string Md5Digest(const std::string& bytes) {
  Provider provider;
  HCRYPTHASH hash = 0;
  if (!provider.get() || !CryptCreateHash(provider.get(), CALG_MD5, 0, 0, &hash)) return {};
  std::string digest(16, '\0');
  DWORD length = static_cast<DWORD>(digest.size());
  // CryptHashData takes at most 4 GB a call.
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size(); at += 0x40000000) {
    size_t part = std::min<size_t>(bytes.size() - at, 0x40000000);
    ok = CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data() + at), static_cast<DWORD>(part), 0);
  }
  ok = ok && CryptGetHashParam(hash, HP_HASHVAL, Bytes(digest), &length, 0);
  CryptDestroyHash(hash);
  return ok && length == 16 ? digest : std::string();
}

std::string DesEncipherEcb(const std::string& key, const std::string& blocks) {
  if (key.size() != kDesBlock || blocks.size() % kDesBlock != 0) return {};
  Provider provider;
  if (!provider.get()) return {};
  // A plain-text key blob: header, key length, key bytes.
  struct {
    BLOBHEADER header;
    DWORD size;
    BYTE key[kDesBlock];
  } blob{{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_DES}, kDesBlock, {}};
  for (DWORD i = 0; i < kDesBlock; ++i) blob.key[i] = static_cast<BYTE>(key[i]);
  HCRYPTKEY handle = 0;
  if (!CryptImportKey(provider.get(), reinterpret_cast<const BYTE*>(&blob), sizeof blob, 0, 0, &handle)) {
    return {};
  }
  DWORD mode = CRYPT_MODE_ECB;
  std::string out = blocks;
  bool ok = CryptSetKeyParam(handle, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0);
  // Not final: whole blocks in, whole blocks out, no padding block added.
  for (size_t at = 0; ok && at < out.size(); at += 0x10000000) {
    DWORD part = static_cast<DWORD>(std::min<size_t>(out.size() - at, 0x10000000));
    ok = CryptEncrypt(handle, 0, FALSE, 0, Bytes(out) + at, &part, part);
  }
  CryptDestroyKey(handle);
  return ok ? out : std::string();
}

}  // namespace qm::crypto
