#!/usr/bin/python3
"""A small SMTP server for the mail tests, on 127.0.0.1.

Modes: plain, starttls (offered; --require-tls makes it a must), implicit
(TLS from the first byte), silent (accepts and never answers), drop (closes
the connection in the middle of the message data). Each accepted message is
written to OUTDIR/<n>.eml, preceded by X-Test-* lines with the envelope,
the login and whether the session was encrypted; each login attempt adds a
line to OUTDIR/logins. Prints "READY <port>".
"""
import argparse
import asyncio
import email
import email.policy
import os
import socket
import ssl
import sys
import threading
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def raw_server(mode, port):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(8)
    print("READY %d" % port, flush=True)
    held = []
    while True:
        conn, _ = srv.accept()
        if mode == "silent":
            held.append(conn)  # never a word
            continue
        f = conn.makefile("rb")
        conn.sendall(b"220 test ESMTP\r\n")
        while True:
            line = f.readline()
            if not line:
                break
            cmd = line.strip().upper()
            if cmd.startswith(b"EHLO") or cmd.startswith(b"HELO"):
                conn.sendall(b"250 test\r\n")
            elif cmd.startswith(b"MAIL") or cmd.startswith(b"RCPT"):
                conn.sendall(b"250 OK\r\n")
            elif cmd == b"DATA":
                conn.sendall(b"354 go on\r\n")
                f.readline()
                break
            else:
                conn.sendall(b"250 OK\r\n")
        conn.shutdown(socket.SHUT_RDWR)
        conn.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="plain")
    p.add_argument("--outdir", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--require-tls", action="store_true")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--delay", type=float, default=0.0)
    a = p.parse_args()
    port = free_port()

    if a.mode in ("silent", "drop"):
        raw_server(a.mode, port)
        return

    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    counter = {"n": 0}
    lock = threading.Lock()

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            if a.delay:
                await asyncio.sleep(a.delay)
            with lock:
                counter["n"] += 1
                n = counter["n"]
            head = "X-Test-MailFrom: %s\r\nX-Test-RcptTos: %s\r\nX-Test-Auth: %s\r\nX-Test-TLS: %s\r\n" % (
                envelope.mail_from,
                ",".join(envelope.rcpt_tos),
                session.authenticated and (a.user or "") or "",
                "yes" if server.transport.get_extra_info("ssl_object") is not None else "no",
            )
            tmp = os.path.join(a.outdir, "%d.tmp" % n)
            with open(tmp, "wb") as out:
                out.write(head.encode())
                out.write(envelope.original_content)
            # Decoded by Python's own mail package, apart from the sender's code.
            msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            with open(os.path.join(a.outdir, "%d.body" % n), "w", encoding="utf-8", newline="") as out:
                out.write(msg.get_content())
            with open(os.path.join(a.outdir, "%d.subject" % n), "w", encoding="utf-8", newline="") as out:
                out.write(str(msg["subject"]))
            os.rename(tmp, os.path.join(a.outdir, "%d.eml" % n))
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        # Every login that reaches the server, and whether it came encrypted.
        with lock, open(os.path.join(a.outdir, "logins"), "a") as out:
            encrypted = server.transport.get_extra_info("ssl_object") is not None
            out.write("%s %s\n" % (mechanism, "tls" if encrypted else "plain"))
        ok = (auth_data.login.decode() == a.user and auth_data.password.decode() == a.password)
        return AuthResult(success=ok, handled=False)

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    kwargs = {}
    if a.user:
        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=a.require_tls)
    ctl = Controller(Handler(), hostname="127.0.0.1", port=port,
                     ssl_context=context if a.mode == "implicit" else None,
                     server_kwargs=kwargs)
    ctl.start()
    print("READY %d" % port, flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        ctl.stop()


if __name__ == "__main__":
    main()
