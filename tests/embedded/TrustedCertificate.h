#pragma once

#include "server/access/ServerCertificate.h"

#include <QSslConfiguration>

/**
 * A certificate for 127.0.0.1 that all sockets of this process trust while the object lives, as they trust
 * those of an authority. It is valid from 2020 to 2119, and its key opens nothing else.
 */
class TrustedCertificate
{
public:
    TrustedCertificate() : m_before(QSslConfiguration::defaultConfiguration())
    {
        made.certificate = QSslCertificate(certificateText);
        made.key = QSslKey(keyText, QSsl::Ec);
        QSslConfiguration trusting = m_before;
        trusting.setCaCertificates({made.certificate});
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_before); }

    ServerCertificate made;

private:
    // P-256, signed by itself; its one name is the address 127.0.0.1.
    static constexpr char certificateText[] = R"(-----BEGIN CERTIFICATE-----
MIIBeTCCAR+gAwIBAgIUSni6jpx3+zBSyCGopibAikEvd/swCgYIKoZIzj0EAwIw
GTEXMBUGA1UEAwwOdm9pY2VkZXNrLXRlc3QwIBcNMjAwMTAxMDAwMDAwWhgPMjEy
MDAxMDEwMDAwMDBaMBkxFzAVBgNVBAMMDnZvaWNlZGVzay10ZXN0MFkwEwYHKoZI
zj0CAQYIKoZIzj0DAQcDQgAERxRzCctPB3tT4YfyR+sUAli45y0j6zDiM/rbrd+q
LFQ/O8UDpOY9RKqd5eTYjlfPB0SZNAKx+OVCu/mPO42dvaNDMEEwDwYDVR0TAQH/
BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMB0GA1UdDgQWBBQL6PLoIVBNiYsgweSZ
9uVgsDZGDDAKBggqhkjOPQQDAgNIADBFAiBwSftZZhhYvm0jCTTrsypvOOOGorFx
xHo87fFY071f4QIhAM/n4DfEEHUypSrITR/I1ViBBgFYy69Gs9RgJXUEGH7B
-----END CERTIFICATE-----
)";
    static constexpr char keyText[] = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEINt7b9j1ZqmFbDfFnTcJmp2+9iQJOL53NgKlyYvA0pQwoAoGCCqGSM49
AwEHoUQDQgAERxRzCctPB3tT4YfyR+sUAli45y0j6zDiM/rbrd+qLFQ/O8UDpOY9
RKqd5eTYjlfPB0SZNAKx+OVCu/mPO42dvQ==
-----END EC PRIVATE KEY-----
)";

    QSslConfiguration m_before;
};
