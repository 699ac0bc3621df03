#!/usr/bin/env python3
"""A stand-in for the account service, on 127.0.0.1, for developer sessions.

It answers what the program asks of the real service: the browser sign-in
with a proof key (GET /auth/v1/authorize redirects straight to the callback
with a code, as if the provider had said yes), the code exchange and the
token refresh (POST /auth/v1/token), and account deletion
(DELETE /api/account). Refresh tokens outlive the process in a state file,
so a session stored in the keyring by one run verifies in the next.

Usage: account_stand_in.py --state FILE --port-file FILE --anon-key KEY
                           [--email ADDRESS] [--log FILE]
It prints nothing; the chosen port is written to --port-file once it listens.
"""

import argparse
import base64
import hashlib
import json
import os
import secrets
import sys
import threading
import time
import urllib.parse
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ACCESS_LIFETIME = 3600


class State:
    """Issued codes (this run only) and refresh tokens (kept on disk)."""

    def __init__(self, path, email):
        self.path = path
        self.email = email
        self.lock = threading.Lock()
        self.codes = {}
        self.users = {}
        self.refresh = {}
        self.access = {}
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                saved = json.load(f)
            self.users = saved.get("users", {})
            self.refresh = saved.get("refresh", {})
            self.access = saved.get("access", {})

    def save(self):
        tmp = self.path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump({"users": self.users, "refresh": self.refresh, "access": self.access}, f)
        os.replace(tmp, self.path)

    def user_for(self, provider):
        for user_id, user in self.users.items():
            if user["provider"] == provider:
                return user_id
        user_id = str(uuid.uuid4())
        self.users[user_id] = {"email": self.email, "provider": provider}
        return user_id

    def issue(self, user_id):
        access, refresh = secrets.token_urlsafe(32), secrets.token_urlsafe(24)
        self.refresh[refresh] = user_id
        self.access[access] = user_id
        self.save()
        user = self.users[user_id]
        return {
            "access_token": access,
            "token_type": "bearer",
            "expires_in": ACCESS_LIFETIME,
            "expires_at": int(time.time()) + ACCESS_LIFETIME,
            "refresh_token": refresh,
            "user": {
                "id": user_id,
                "aud": "authenticated",
                "email": user["email"],
                "app_metadata": {"provider": user["provider"], "providers": [user["provider"]]},
            },
        }

    def forget(self, user_id):
        self.users.pop(user_id, None)
        self.refresh = {k: v for k, v in self.refresh.items() if v != user_id}
        self.access = {k: v for k, v in self.access.items() if v != user_id}
        self.save()


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("utf-8")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Handler(BaseHTTPRequestHandler):
    server_version = "account-stand-in"

    def log_message(self, fmt, *args):
        if self.server.log:
            self.server.log.write("%s %s\n" % (time.strftime("%H:%M:%S"), fmt % args))
            self.server.log.flush()

    def note(self, text):
        self.log_message("%s", text)

    def answer(self, status, body=None, headers=()):
        data = b"" if body is None else json.dumps(body).encode("utf-8")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def fail(self, status, error, description):
        self.answer(status, {"error": error, "error_description": description})

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/auth/v1/authorize":
            return self.answer(404, {"message": "Not found"})
        query = dict(urllib.parse.parse_qsl(url.query))
        provider = query.get("provider", "")
        redirect = query.get("redirect_to", "")
        challenge = query.get("code_challenge", "")
        if provider not in ("apple", "google", "azure"):
            return self.fail(400, "validation_failed", "Unsupported provider: " + provider)
        if not redirect.startswith("vornel://") or not challenge:
            return self.fail(400, "validation_failed", "A vornel:// redirect and a code challenge are required")
        if query.get("code_challenge_method", "").lower() != "s256":
            return self.fail(400, "validation_failed", "Only the S256 code challenge is supported")
        code = secrets.token_urlsafe(16)
        with self.server.state.lock:
            self.server.state.codes[code] = (challenge, provider)
        separator = "&" if "?" in redirect else "?"
        self.note("authorize %s: signed in, redirecting to the callback" % provider)
        self.answer(302, None, [("Location", redirect + separator + "code=" + code)])

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/auth/v1/token":
            return self.answer(404, {"message": "Not found"})
        if self.headers.get("apikey") != self.server.anon_key:
            return self.answer(401, {"message": "Invalid API key"})
        length = int(self.headers.get("Content-Length") or 0)
        try:
            body = json.loads(self.rfile.read(length) or b"{}")
        except ValueError:
            return self.fail(400, "bad_json", "Could not parse request body as JSON")
        grant = dict(urllib.parse.parse_qsl(url.query)).get("grant_type")
        state = self.server.state
        with state.lock:
            if grant == "pkce":
                entry = state.codes.pop(str(body.get("auth_code", "")), None)
                if entry is None:
                    return self.fail(400, "invalid_grant", "Invalid authorization code")
                challenge, provider = entry
                if s256(str(body.get("code_verifier", ""))) != challenge:
                    return self.fail(400, "invalid_grant", "Code challenge does not match previously saved code verifier")
                self.note("token pkce: session issued")
                return self.answer(200, state.issue(state.user_for(provider)))
            if grant == "refresh_token":
                user_id = state.refresh.pop(str(body.get("refresh_token", "")), None)
                if user_id is None or user_id not in state.users:
                    state.save()
                    return self.fail(400, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found")
                self.note("token refresh_token: session refreshed")
                return self.answer(200, state.issue(user_id))
        return self.fail(400, "unsupported_grant_type", "Unsupported grant type")

    def do_DELETE(self):
        if urllib.parse.urlsplit(self.path).path != "/api/account":
            return self.answer(404, {"message": "Not found"})
        header = self.headers.get("Authorization", "")
        token = header[len("Bearer "):] if header.startswith("Bearer ") else ""
        state = self.server.state
        with state.lock:
            user_id = state.access.get(token)
            if user_id is None:
                return self.answer(401, {"message": "Not signed in"})
            state.forget(user_id)
        self.note("account deleted")
        self.answer(204)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--anon-key", required=True)
    parser.add_argument("--email", default="photographer@example.com")
    parser.add_argument("--log")
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.state = State(options.state, options.email)
    server.anon_key = options.anon_key
    server.log = open(options.log, "a", encoding="utf-8") if options.log else None
    with open(options.port_file + ".tmp", "w", encoding="ascii") as f:
        f.write(str(server.server_address[1]))
    os.replace(options.port_file + ".tmp", options.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
