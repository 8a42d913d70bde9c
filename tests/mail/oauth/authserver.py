#!/usr/bin/python3
"""An OAuth 2.0 authorization server for the sign-in tests, on 127.0.0.1.

python3 authserver.py FOLDER

Prints the port it listens on, then serves until it is ended:
  GET  /authorize   the sign-in page: a form with Allow and Deny that "the person at
                    the browser" answers as FOLDER/config.json says
  POST /authorize   the form's answer: a redirect back to the program with a code or
                    with error=access_denied
  POST /token       authorization code (PKCE required) and refresh token grants
  POST /revoke      revokes a token (RFC 7009)
  POST /introspect  token introspection (RFC 7662) for Dovecot

config.json (read at every request, every key optional):
  answer       "allow" (default), "deny", "hold" (the page comes only once "go" is
               true, then allows) or "never"
  go           true lets a held page come
  probe        true: before a code is exchanged, the redirect address it was sent to is
               asked once more, as a second request with the same code and state
  expires_in   seconds an access token lives (default 3600)
  token_error  {"error": ..., "error_description": ...}: /token answers 400 with it
  token_reply  how /token answers instead, every key optional:
                 after         answered as usual until this many /token requests were
                               (default 0)
                 status        the HTTP status (default 200)
                 body          the answer (default: the one oauthlib gives), repeated
                               "repeat" times
                 content_type  its Content-Type (default application/json, or oauthlib's
                               with its own answer); null sends none
                 location      a Location header
                 trickle       seconds between two bytes of the answer
  id_token     true: token answers carry an ID token naming the user (not signed)
  user         who signs in (default ann@example.com)

Every request is logged as one JSON line in FOLDER/log.jsonl (a token request with the
names of the fields it sent); every token handed out is written on a line of
FOLDER/tokens.txt.
"""

import base64
import json
import os
import urllib.error
import urllib.request
import sys
import threading
import time
import types
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from html import escape
from urllib.parse import urlparse

# The server and the program talk over plain HTTP on the loopback interface.
os.environ["OAUTHLIB_INSECURE_TRANSPORT"] = "1"

from oauthlib.oauth2 import RequestValidator, WebApplicationServer  # noqa: E402
from oauthlib.oauth2.rfc6749 import errors  # noqa: E402

CLIENT_ID = "parcelwick-test-client"
FOLDER = sys.argv[1]
LOCK = threading.Lock()


def config():
    try:
        with open(os.path.join(FOLDER, "config.json"), encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return {}


def log(event, **details):
    with LOCK, open(os.path.join(FOLDER, "log.jsonl"), "a", encoding="utf-8") as file:
        file.write(json.dumps(dict(event=event, time=time.time(), **details)) + "\n")


def id_token(user):
    """An OpenID Connect ID token naming user; its signature is a stand-in."""
    def part(value):
        data = json.dumps(value).encode("utf-8")
        return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")
    claims = dict(iss="parcelwick-test-identity", sub=user, aud=CLIENT_ID, email=user,
                  preferred_username=user, iat=int(time.time()))
    return "%s.%s.c2lnbmVk" % (part(dict(alg="RS256", typ="JWT")), part(claims))


def remember_tokens(*tokens):
    with LOCK, open(os.path.join(FOLDER, "tokens.txt"), "a", encoding="utf-8") as file:
        for token in tokens:
            if token:
                file.write(token + "\n")


class Store:
    def __init__(self):
        self.codes = {}
        self.access = {}
        self.refresh = {}


class Validator(RequestValidator):
    def __init__(self, store):
        super().__init__()
        self.store = store

    def validate_client_id(self, client_id, request, *args, **kwargs):
        return client_id == CLIENT_ID

    def validate_redirect_uri(self, client_id, redirect_uri, request, *args, **kwargs):
        # A native program's loopback redirect, on any port.
        url = urlparse(redirect_uri)
        return url.scheme == "http" and url.hostname == "127.0.0.1" and url.port is not None

    def get_default_redirect_uri(self, client_id, request, *args, **kwargs):
        return None

    def validate_scopes(self, client_id, scopes, client, request, *args, **kwargs):
        return True

    def get_default_scopes(self, client_id, request, *args, **kwargs):
        return ["imap"]

    def validate_response_type(self, client_id, response_type, client, request, *args, **kwargs):
        return response_type == "code"

    def is_pkce_required(self, client_id, request):
        return True

    def save_authorization_code(self, client_id, code, request, *args, **kwargs):
        self.store.codes[code["code"]] = dict(
            client_id=client_id, redirect_uri=request.redirect_uri, scopes=request.scopes,
            user=request.user, challenge=request.code_challenge,
            method=request.code_challenge_method, state=request.state)

    def client_authentication_required(self, request, *args, **kwargs):
        return False

    def authenticate_client(self, request, *args, **kwargs):
        return False

    def authenticate_client_id(self, client_id, request, *args, **kwargs):
        # Dovecot introspects without credentials of its own.
        if client_id != CLIENT_ID and not request.uri.endswith("/introspect"):
            return False
        request.client = types.SimpleNamespace(client_id=client_id)
        return True

    def validate_code(self, client_id, code, client, request, *args, **kwargs):
        stored = self.store.codes.get(code)
        if not stored or stored["client_id"] != client_id:
            return False
        request.scopes = stored["scopes"]
        request.user = stored["user"]
        return True

    def get_code_challenge(self, code, request):
        stored = self.store.codes.get(code)
        return stored["challenge"] if stored else None

    def get_code_challenge_method(self, code, request):
        stored = self.store.codes.get(code)
        return stored["method"] if stored else None

    def confirm_redirect_uri(self, client_id, code, redirect_uri, client, request, *args,
                             **kwargs):
        stored = self.store.codes.get(code)
        return bool(stored) and stored["redirect_uri"] == redirect_uri

    def validate_grant_type(self, client_id, grant_type, client, request, *args, **kwargs):
        return grant_type in ("authorization_code", "refresh_token")

    def save_bearer_token(self, token, request, *args, **kwargs):
        user = request.user
        scopes = request.scopes
        if request.grant_type == "refresh_token":
            old = self.store.refresh.pop(request.refresh_token, None)
            if old:
                user, scopes = old["user"], old["scopes"]
        self.store.access[token["access_token"]] = dict(
            user=user, scopes=scopes, expires=time.time() + token["expires_in"])
        if "refresh_token" in token:
            self.store.refresh[token["refresh_token"]] = dict(user=user, scopes=scopes)
        remember_tokens(token["access_token"], token.get("refresh_token"))
        if config().get("id_token"):
            token["id_token"] = id_token(user)

    def invalidate_authorization_code(self, client_id, code, request, *args, **kwargs):
        self.store.codes.pop(code, None)

    def validate_refresh_token(self, refresh_token, client, request, *args, **kwargs):
        stored = self.store.refresh.get(refresh_token)
        if not stored:
            return False
        request.user = stored["user"]
        return True

    def get_original_scopes(self, refresh_token, request, *args, **kwargs):
        return self.store.refresh[refresh_token]["scopes"]

    def revoke_token(self, token, token_type_hint, request, *args, **kwargs):
        self.store.access.pop(token, None)
        self.store.refresh.pop(token, None)

    def introspect_token(self, token, token_type_hint, request, *args, **kwargs):
        stored = self.store.access.get(token)
        if not stored or stored["expires"] < time.time():
            return None
        return dict(username=stored["user"], scope=" ".join(stored["scopes"]),
                    exp=int(stored["expires"]))


STORE = Store()
TOKEN_REQUESTS = [0]
SERVER = WebApplicationServer(
    Validator(STORE), token_expires_in=lambda request: int(config().get("expires_in", 3600)))

PAGE = """<!DOCTYPE html>
<html><head><title>Sign in</title></head><body>
<p>Parcelwick Test Identity asks: may {client} reach the mail of {user}?</p>
<form method="post" action="{action}">
<button id="allow" name="decision" value="allow">Allow</button>
<button id="deny" name="decision" value="deny">Deny</button>
</form>
<script>
const answer = "{answer}";
function press(id) {{ document.getElementById(id).click(); }}
if (answer === "allow") press("allow");
if (answer === "deny") press("deny");
</script>
</body></html>
"""


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):
        pass

    def uri(self):
        return "http://127.0.0.1:%d%s" % (self.server.server_port, self.path)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length).decode("utf-8") if length else ""

    def answer(self, status, headers, body):
        data = body.encode("utf-8") if isinstance(body, str) else (body or b"")
        self.send_response(status)
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = urlparse(self.path).path
        if path != "/authorize":
            self.answer(404, {}, "")
            return
        settings = config()
        if settings.get("answer") == "hold":
            # The page comes once the test lets it; the person then allows.
            deadline = time.time() + 120
            while not settings.get("go") and time.time() < deadline:
                time.sleep(0.1)
                settings = config()
            settings["answer"] = "allow"
        try:
            scopes, credentials = SERVER.validate_authorization_request(self.uri(), "GET")
        except errors.OAuth2Error as error:
            log("authorize", valid=False, error=error.error, description=error.description)
            self.answer(400, {"Content-Type": "text/plain"}, error.description or error.error)
            return
        log("authorize", valid=True, scopes=scopes, redirect_uri=credentials["redirect_uri"],
            state=credentials["state"], challenge_method=credentials.get("code_challenge_method"))
        page = PAGE.format(client=escape(credentials["client_id"]),
                           user=escape(settings.get("user", "ann@example.com")),
                           action=escape(self.path), answer=settings.get("answer", "allow"))
        self.answer(200, {"Content-Type": "text/html; charset=utf-8"}, page)

    def do_POST(self):
        path = urlparse(self.path).path
        body = self.body()
        headers = {"Content-Type": self.headers.get("Content-Type", "")}
        if path == "/authorize":
            self.decide(body)
        elif path == "/token":
            settings = config()
            fields = dict(item.split("=", 1) for item in body.split("&") if "=" in item)
            with LOCK:
                earlier = TOKEN_REQUESTS[0]
                TOKEN_REQUESTS[0] += 1
            error = settings.get("token_error")
            if error:
                log("token", refused=True, error=error.get("error"), fields=sorted(fields))
                self.answer(400, {"Content-Type": "application/json"}, json.dumps(error))
                return
            canned = settings.get("token_reply")
            if canned is not None and earlier < canned.get("after", 0):
                canned = None
            if canned is not None and "body" in canned:
                log("token", canned=True, grant_type=fields.get("grant_type"),
                    fields=sorted(fields))
                self.canned(canned, canned["body"], "application/json")
                return
            if settings.get("probe") and fields.get("grant_type") == "authorization_code":
                self.probe(fields)
            out_headers, out_body, status = SERVER.create_token_response(
                self.uri(), "POST", body, headers)
            reply = json.loads(out_body) if out_body else {}
            log("token", status=status, grant_type=fields.get("grant_type"),
                error=reply.get("error"), redirect_uri=fields.get("redirect_uri"),
                fields=sorted(fields), canned=canned is not None)
            if canned is not None:
                self.canned(canned, out_body, out_headers.get("Content-Type"), status)
                return
            self.answer(status, out_headers, out_body)
        elif path == "/revoke":
            out_headers, out_body, status = SERVER.create_revocation_response(
                self.uri(), "POST", body, headers)
            log("revoke", status=status)
            self.answer(status, out_headers, out_body)
        elif path == "/introspect":
            out_headers, out_body, status = SERVER.create_introspect_response(
                self.uri(), "POST", body, headers)
            reply = json.loads(out_body) if out_body else {}
            log("introspect", status=status, active=reply.get("active"))
            self.answer(status, out_headers, out_body)
        else:
            self.answer(404, {}, "")

    def canned(self, reply, body, content_type, status=200):
        """Answers as token_reply says: another status, type or body, or a trickle."""
        data = (body or "").encode("utf-8") * int(reply.get("repeat", 1))
        self.send_response(int(reply.get("status", status)))
        content_type = reply.get("content_type", content_type)
        if content_type is not None:
            self.send_header("Content-Type", content_type)
        if "location" in reply:
            self.send_header("Location", reply["location"])
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        pause = float(reply.get("trickle", 0))
        try:
            if not pause:
                self.wfile.write(data)
                return
            for index in range(len(data)):
                self.wfile.write(data[index:index + 1])
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass  # the program gave up on the answer

    def probe(self, fields):
        """Asks the program's listener once more with the code and state it was sent."""
        from urllib.parse import unquote_plus
        code = unquote_plus(fields.get("code", ""))
        stored = STORE.codes.get(code)
        if not stored:
            log("probe", outcome="no such code")
            return
        target = "%s?code=%s&state=%s" % (stored["redirect_uri"], code, stored.get("state", ""))
        try:
            with urllib.request.urlopen(target, timeout=5) as reply:
                log("probe", outcome="answered", page=reply.read(4096).decode("utf-8", "replace"))
        except urllib.error.URLError as error:
            log("probe", outcome="refused", reason=str(error.reason))
        except OSError as error:
            log("probe", outcome="refused", reason=str(error))

    def decide(self, body):
        uri = self.uri()
        settings = config()
        try:
            scopes, credentials = SERVER.validate_authorization_request(uri, "GET")
        except errors.OAuth2Error as error:
            self.answer(400, {"Content-Type": "text/plain"}, error.description or error.error)
            return
        if "decision=allow" not in body:
            refusal = errors.AccessDeniedError(description="The user declined the sign-in.",
                                               state=credentials["state"])
            log("decision", allowed=False)
            self.answer(302, {"Location": refusal.in_uri(credentials["redirect_uri"])}, "")
            return
        credentials.pop("request", None)
        credentials["user"] = settings.get("user", "ann@example.com")
        out_headers, _, status = SERVER.create_authorization_response(
            uri, "GET", None, None, scopes, credentials)
        log("decision", allowed=True, status=status)
        self.answer(status, out_headers, "")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
