"""logon nntps:// with the real binary against a scripted server that speaks
TLS (Python's ssl module), with a CA and certificates that the test makes
with openssl: the session through TLS, close_notify at quit, the title
window over TLS, the server name sent for a name and not for an address
(IPv6 included, checked among the certificate's addresses), a certificate
refused for its reason with nothing sent, a server that closes
during the handshake or speaks no TLS. Under Wine the test CA goes into the prefix's own root
store first (trust_root.exe)."""

import os
import shutil
import ssl
import subprocess
import tempfile
import unittest

from harness import BYE, CLOSE, GREETING, WINE, TessavarTestCase, sjis, title_listing

TRUST_ROOT = os.environ.get("TESSAVAR_TRUST_ROOT", "")
PORT = 563
UNKNOWN_ISSUER = sjis("TLS接続失敗: サーバー証明書の発行者が信頼されていません")
EXPIRED = sjis("TLS接続失敗: サーバー証明書の有効期限が切れています")
WRONG_NAME = sjis("TLS接続失敗: サーバー証明書の名前が接続先と一致しません")
HANDSHAKE = sjis("TLS接続失敗: ハンドシェイクに失敗しました")


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True, timeout=60)


def make_certificates(folder):
    """A test CA, a stranger CA, and server certificates: good (127.0.0.1 and
    localhost), expired, for another name, from the stranger, one that names
    localhost only in its CN (no subjectAltName), one for n*.example.test,
    and a self-signed one for 127.0.0.1 and localhost, sent alone."""
    for ca in ("ca", "stranger"):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                ca + ".key", "-out", ca + ".pem", "-days", "30", "-subj", "/CN=Tessavar Test CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "server.key",
            "-out", "server.csr", "-subj", "/CN=localhost", cwd=folder)
    certificates = {"good": ("ca", "DNS:localhost,IP:127.0.0.1", None),
                    "wrong-name": ("ca", "DNS:other.invalid", None),
                    "unknown-issuer": ("stranger", "DNS:localhost,IP:127.0.0.1", None),
                    "expired": ("ca", "DNS:localhost,IP:127.0.0.1", ("20200101000000Z", "20200201000000Z")),
                    "no-alt-name": ("ca", None, None),
                    "partial-wildcard": ("ca", "DNS:n*.example.test", None),
                    "ipv6": ("ca", "DNS:localhost,IP:::1", None)}
    for name, (ca, names, dates) in certificates.items():
        with open(os.path.join(folder, name + ".cnf"), "w") as f:
            f.write("[ca]\ndefault_ca=t\n[t]\ndatabase=%s.index\nnew_certs_dir=.\nserial=%s.serial\ndefault_md=sha256\n"
                    "policy=p\nunique_subject=no\ndefault_days=20\n[p]\ncommonName=supplied\n[ext]\n"
                    "basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n%s"
                    % (name, name, "subjectAltName=%s\n" % names if names else ""))
        open(os.path.join(folder, name + ".index"), "w").close()
        with open(os.path.join(folder, name + ".serial"), "w") as f:
            f.write("%02X\n" % (len(name) + 16))
        extra = ["-startdate", dates[0], "-enddate", dates[1]] if dates else []
        openssl("ca", "-batch", "-notext", "-config", name + ".cnf", "-extensions", "ext", "-cert", ca + ".pem",
                "-keyfile", ca + ".key", "-in", "server.csr", "-out", name + ".pem", *extra, cwd=folder)
        with open(os.path.join(folder, name + ".pem"), "ab") as chain, \
                open(os.path.join(folder, ca + ".pem"), "rb") as issuer:
            chain.write(issuer.read())
    openssl("req", "-x509", "-key", "server.key", "-out", "self-signed.pem", "-days", "20", "-subj", "/CN=localhost",
            "-addext", "basicConstraints=critical,CA:FALSE", "-addext", "extendedKeyUsage=serverAuth",
            "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", cwd=folder)


def context(folder, name):
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, "server.key"))
    return tls


# Schannel under Wine 10 refuses the test server's chain as from an unknown
# issuer although its chain engine trusts the CA in the prefix's root store;
# the TLS of the Windows build is shown under Wine 8 only.
WINE_VERSION = subprocess.run([WINE, "--version"], capture_output=True, text=True).stdout.strip() if WINE else ""


@unittest.skipIf(WINE and not TRUST_ROOT, "the Windows build needs the test CA in its prefix (trust_root.exe)")
@unittest.skipIf(WINE and not WINE_VERSION.startswith("wine-8."),
                 "Schannel under %s refuses the test CA's chain (shown under Wine 8)" % WINE_VERSION)
class Tls(TessavarTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        make_certificates(cls.folder)
        cls.saved = {k: os.environ.get(k) for k in ("SSL_CERT_FILE", "SSL_CERT_DIR")}
        os.environ["SSL_CERT_FILE"] = os.path.join(cls.folder, "ca.pem")
        os.environ["SSL_CERT_DIR"] = os.path.join(cls.folder, "none")
        if WINE:
            trusted = subprocess.run([WINE, TRUST_ROOT, "Z:" + os.path.join(cls.folder, "ca.pem")],
                                     capture_output=True, timeout=120)
            if trusted.returncode == 3:
                # This Wine's chain engine keeps to roots of its own: what
                # these tests would show stays unproven here, and says why.
                cls.tearDownClass()
                raise unittest.SkipTest("Wine does not trust a CA added to the prefix's root stores: "
                                        + trusted.stderr.decode(errors="replace").strip())
            if trusted.returncode != 0:
                raise AssertionError("trust_root.exe failed: " + trusted.stderr.decode(errors="replace"))

    @classmethod
    def tearDownClass(cls):
        for k, v in cls.saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        shutil.rmtree(cls.folder, ignore_errors=True)

    def serve_tls(self, *sessions, certificate="good", server_names=None, **kwargs):
        """With `server_names` (a list) the SNI of each ClientHello goes into
        it: the name, or None when the client sent none."""
        tls = context(self.folder, certificate)
        if server_names is not None:
            tls.sni_callback = lambda connection, name, tls: server_names.append(name)
        return self.serve(*sessions, port=PORT, tls=tls, **kwargs)

    def test_a_session_through_tls_ends_with_close_notify(self):
        server = self.serve_tls(title_listing(40))
        result = self.run_tessavar(b"logon nntps://127.0.0.1\ngroup g\ntitles\nquit\n")
        titles = b"".join(b"%d  s%d\n" % (n, n) for n in range(1, 41))
        self.assertConsole(result, b">200 news ready\n>211 40 1 40 g\ng>" + titles + b"g>205 bye\n>")
        requests = b"".join(b"STAT %d\r\nHEAD\r\n" % n for n in range(1, 41))
        self.assertEqual(server.received(), b"GROUP g\r\n" + requests + b"QUIT\r\n")
        self.assertTrue(server.sessions[0].close_notify)

    def test_a_name_is_sent_as_the_server_name_and_an_address_is_not(self):
        for host, sent in ((b"127.0.0.1", None), (b"localhost", "localhost")):
            with self.subTest(host=host):
                names = []
                server = self.serve_tls([GREETING, BYE], server_names=names)
                result = self.run_tessavar(b"logon nntps://" + host + b"\nquit\n")
                self.assertConsole(result, b">200 news ready\n>205 bye\n>")
                self.assertEqual(server.received(), b"QUIT\r\n")
                self.servers.pop().close()
                self.assertEqual(names, [sent])

    def test_an_ipv6_address_is_checked_among_the_certificates_addresses_and_sent_as_no_name(self):
        names = []
        server = self.serve_tls([GREETING, BYE], certificate="ipv6", server_names=names, host="::1")
        result = self.run_tessavar(b"logon nntps://[::1]/\nquit\n")
        self.assertConsole(result, b">200 news ready\n>205 bye\n>")
        self.assertEqual(server.received(), b"QUIT\r\n")
        self.assertEqual(names, [None])
        self.servers.pop().close()
        # A certificate for 127.0.0.1 and localhost only is not one for ::1.
        server = self.serve_tls([GREETING, b"211 0 0 0 g\r\n", BYE], host="::1")
        result = self.run_tessavar(b"logon nntps://[::1]\ngroup g\n")
        detail = b"certificate not for this address" if WINE else b"IP address mismatch"
        self.assertConsole(result, b">Connect Error!\n" + WRONG_NAME + b" (" + detail + b")\n>Connect Error!\n>")
        self.assertEqual(server.received(), b"")

    def test_a_certificate_is_refused_for_its_reason_and_nothing_is_sent(self):
        # The reason, then the TLS library's own words: OpenSSL's, or what
        # the Windows build says of the chain's status or of the policy's
        # error.
        cases = [("unknown-issuer", b"127.0.0.1", UNKNOWN_ISSUER, b"self-signed certificate in certificate chain",
                  b"certificate chain 0x00000020"),
                 ("self-signed", b"localhost", UNKNOWN_ISSUER, b"self-signed certificate",
                  b"certificate chain 0x00000020"),
                 ("expired", b"localhost", EXPIRED, b"certificate has expired", b"certificate chain 0x00000001"),
                 ("wrong-name", b"localhost", WRONG_NAME, b"hostname mismatch", b"certificate 0x800B010F"),
                 ("wrong-name", b"127.0.0.1", WRONG_NAME, b"IP address mismatch",
                  b"certificate not for this address"),
                 ("no-alt-name", b"localhost", WRONG_NAME, b"hostname mismatch",
                  b"certificate names no host in its subjectAltName"),
                 ("partial-wildcard", b"news.example.test", WRONG_NAME, b"hostname mismatch",
                  b"certificate 0x800B010F")]
        for certificate, host, reason, detail, windows_detail in cases:
            with self.subTest(certificate=certificate, host=host):
                # Were the certificate taken, `group g` would be answered at
                # once, and the output would show it.
                server = self.serve_tls([GREETING, b"211 0 0 0 g\r\n", BYE], certificate=certificate)
                # A name with two dots comes from the test's own hosts file.
                try:
                    result = self.run_with_hosts(b"logon nntps://" + host + b"\ngroup g\n",
                                                 b"127.0.0.1 localhost\n127.0.0.1 news.example.test\n")
                    received, session = server.received(), server.sessions[0]
                finally:
                    self.servers.remove(server)
                    server.close()
                self.assertConsole(result, b">Connect Error!\n" + reason + b" (" + (windows_detail if WINE else detail)
                                   + b")\n>Connect Error!\n>")
                # No byte of NNTP reaches the server. OpenSSL refuses inside
                # the handshake; Schannel checks the chain once its handshake
                # is done, and then closes (Wine's with a closing alert).
                self.assertEqual(received, b"")
                if not WINE:
                    self.assertTrue(session.handshake_failed)
                    self.assertFalse(session.close_notify)

    def test_a_server_that_closes_during_the_handshake_or_speaks_no_tls(self):
        for session in ([CLOSE], [GREETING]):
            with self.subTest(session=session):
                server = self.serve(session, port=PORT)
                result = self.run_tessavar(b"logon nntps://127.0.0.1\ngroup g\n")
                received = server.received()
                self.servers.pop().close()
                self.assertTrue(result.stdout.startswith(b"Tessavar 02\n>Connect Error!\n" + HANDSHAKE + b" ("),
                                result.stdout)
                self.assertTrue(result.stdout.endswith(b")\n>Connect Error!\n>"), result.stdout)
                # Only the ClientHello went out, no request.
                self.assertTrue(received == b"" or received.startswith(b"\x16\x03"), received[:20])
                self.assertNotIn(b"GROUP", received)


if __name__ == "__main__":
    unittest.main()
