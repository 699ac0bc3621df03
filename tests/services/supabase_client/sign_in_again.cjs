// Supabase's auth client as an application uses it, against this computer's
// account service: PKCE sign-in through the authorize redirect, the user,
// a refresh, sign-out (after which the session's refresh tokens are refused)
// and a second sign-in.
//
//   node sign_in_again.cjs NODE_MODULES PUBLICATION
'use strict';

const fs = require('node:fs');
const assert = require('node:assert/strict');

const [modules, publicationFile] = process.argv.slice(2);
const { GoTrueClient } = require(require.resolve('@supabase/auth-js', { paths: [modules] }));
// The client hashes the PKCE verifier with WebCrypto, which older Node
// versions do not put on the global object.
globalThis.crypto ??= require('node:crypto').webcrypto;

const { url, anonKey } = JSON.parse(fs.readFileSync(publicationFile, 'utf8'));
const callback = 'vornel://auth/callback';

// What the client keeps between calls (the code verifier, the session).
const kept = new Map();
const storage = {
  getItem: (key) => kept.get(key) ?? null,
  setItem: (key, value) => void kept.set(key, value),
  removeItem: (key) => void kept.delete(key),
};
const auth = new GoTrueClient({
  url: `${url}/auth/v1`,
  headers: { apikey: anonKey },
  flowType: 'pkce',
  storage,
  autoRefreshToken: false,
  persistSession: true,
  detectSessionInUrl: false,
});

function ok({ data, error }, step) {
  if (error) throw new Error(`${step}: ${error.status ?? ''} ${error.message}`);
  return data;
}

// The browser's part: open the authorize address and take the code from
// the redirect to the application.
async function signIn() {
  const { url: authorize } = ok(
    await auth.signInWithOAuth({ provider: 'apple', options: { redirectTo: callback, skipBrowserRedirect: true } }),
    'signInWithOAuth');
  const page = await fetch(authorize, { redirect: 'manual', signal: AbortSignal.timeout(10000) });
  assert.equal(page.status, 302, `authorize answered ${page.status}: ${await page.text()}`);
  const location = new URL(page.headers.get('location'));
  assert.equal(`${location.protocol}//${location.host}${location.pathname}`, callback);
  const { session } = ok(await auth.exchangeCodeForSession(location.searchParams.get('code')),
                         'exchangeCodeForSession');
  assert.ok(session.access_token && session.refresh_token);
  const stored = ok(await auth.getSession(), 'getSession').session;
  assert.equal(stored?.access_token, session.access_token, 'getSession returns the new session');
  return session;
}

async function main() {
  const first = await signIn();
  const { user } = ok(await auth.getUser(), 'getUser');
  assert.equal(user.id, first.user.id);
  assert.ok(user.email, 'the user has an email address');

  const refreshed = ok(await auth.refreshSession(), 'refreshSession').session;
  assert.notEqual(refreshed.refresh_token, first.refresh_token, 'a refresh rotates the refresh token');
  assert.equal(ok(await auth.getUser(refreshed.access_token), 'getUser after refresh').user.id, user.id);

  ok(await auth.signOut(), 'signOut');
  assert.equal(ok(await auth.getSession(), 'getSession after signOut').session, null);
  // The client reports no error when sign-out is not understood: only the
  // service refusing the session's tokens shows that it ended.
  for (const [name, token] of [['the last', refreshed.refresh_token], ['the first', first.refresh_token]]) {
    const { error } = await auth.refreshSession({ refresh_token: token });
    assert.ok(error, `${name} refresh token still works after signOut`);
    assert.equal(error.status, 400, `refreshing ${name} refresh token: ${error.status} ${error.message}`);
  }

  const second = await signIn();
  assert.equal(second.user.id, user.id, 'the second sign-in is the same account');
  assert.notEqual(second.refresh_token, refreshed.refresh_token);
  assert.equal(ok(await auth.getUser(), 'getUser after signing in again').user.id, user.id);
  ok(await auth.signOut(), 'signOut');
  console.log('sign_in_again: signed in, refreshed, signed out and signed in again with @supabase/auth-js');
}

main().catch((failure) => {
  console.error(`sign_in_again: ${failure.stack ?? failure}`);
  process.exit(1);
});
