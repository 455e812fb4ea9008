// Drives the running Tarnwick with the official MCP TypeScript SDK, as an AI
// client would: over Streamable HTTP with the token, or through plotrelay
// over stdio. Prints "ok <step>" per step; any failed check exits non-zero.
//
//   node client.mjs http <url> <token> [save-path]
//   node client.mjs refused <url> <token>
//   node client.mjs stdio <plotrelay>   (waits for "go" on stdin after
//                                        "restart-now", then checks again)
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import assert from 'node:assert/strict';
import readline from 'node:readline';

const [mode, ...args] = process.argv.slice(2);
const step = (name) => console.log('ok ' + name);
const textOf = (result) => result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');

function http(url, headers) {
  return new StreamableHTTPClientTransport(new URL(url), { requestInit: { headers } });
}

async function connect(transport, tag) {
  const client = new Client({ name: 'vro-sdk-suite', version: '1' });
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, 'VRO Quillet');
  step(`${tag} initialize`);
  return client;
}

async function call(client, name, args) {
  return client.callTool({ name, arguments: args });
}

async function listsAndPings(client, tag) {
  const tools = (await client.listTools()).tools.map((t) => t.name).sort();
  assert.deepEqual(tools, ['check', 'docs', 'document_summary', 'run_python', 'screenshot']);
  step(`${tag} tools/list`);
  await client.ping();
  step(`${tag} ping`);
  const listed = (await client.listResources()).resources.map((r) => r.uri);
  for (const uri of ['vro://docs/llms.txt', 'vro://docs/conventions.md', 'vro://docs/vro.pyi',
                     'vro://docs/guides/reading-drawings.md'])
    assert.ok(listed.includes(uri), `${uri} is listed`);
  const conventions = await client.readResource({ uri: 'vro://docs/conventions.md' });
  assert.match(conventions.contents[0].text, /^# Conventions of the vro API/);
  step(`${tag} resources`);
}

async function everyTool(client, tag, savePath) {
  const drew = await call(client, 'run_python', {
    code: "for i in range(3):\n    vro.ops.draw.line((0, i * 1000), (5000, i * 1000))\nprint('drew', 3)",
    summary: `three lines ${tag}`,
  });
  assert.equal(drew.isError, false, textOf(drew));
  assert.match(textOf(drew), /drew 3/);
  step(`${tag} run_python`);

  const summary = await call(client, 'document_summary', {});
  assert.equal(summary.isError, false, textOf(summary));
  assert.equal(typeof JSON.parse(textOf(summary)), 'object');
  step(`${tag} document_summary`);

  const shot = await call(client, 'screenshot', { view: '2d', camera: { width: 320, height: 240 } });
  assert.equal(shot.isError, false, textOf(shot));
  const image = shot.content.find((c) => c.type === 'image');
  assert.equal(image.mimeType, 'image/png');
  assert.equal(Buffer.from(image.data, 'base64').subarray(1, 4).toString('latin1'), 'PNG');
  step(`${tag} screenshot`);

  const docs = await call(client, 'docs', { topic: 'index' });
  assert.equal(docs.isError, false, textOf(docs));
  assert.match(textOf(docs), /^vro - VRO Quillet Python API/);
  step(`${tag} docs`);

  // Findings as a JSON list, each with the fields vro.check gives.
  const check = await call(client, 'check', {});
  assert.equal(check.content.length, 1);
  assert.equal(check.isError, false, textOf(check));
  const findings = JSON.parse(textOf(check));
  assert.ok(Array.isArray(findings), textOf(check));
  for (const f of findings)
    assert.deepEqual(Object.keys(f), ['kind', 'severity', 'message', 'objects', 'location']);
  step(`${tag} check`);

  // A run that raises leaves nothing behind and says why.
  const failed = await call(client, 'run_python', { code: "vro.ops.draw.line((0, 0), (1, 1))\nraise ValueError('on purpose')" });
  assert.equal(failed.isError, true);
  assert.match(textOf(failed), /on purpose/);
  step(`${tag} failed run`);

  if (savePath) {
    const saved = await call(client, 'run_python', { code: `vro.doc().save_as(${JSON.stringify(savePath)})` });
    assert.equal(saved.isError, false, textOf(saved));
    step(`${tag} saved`);
  }
}

async function refused(url, token) {
  const cases = [
    ['wrong token', { Authorization: 'Bearer ' + '0'.repeat(32) }, /401/],
    ['no token', {}, /401/],
    ['foreign origin', { Authorization: `Bearer ${token}`, Origin: 'http://evil.example' }, /403/],
  ];
  for (const [name, headers, status] of cases) {
    const client = new Client({ name: 'vro-sdk-suite', version: '1' });
    let refusal = null;
    try {
      await client.connect(http(url, headers));
    } catch (error) {
      refusal = error;
    }
    assert.ok(refusal, `${name}: the connection was accepted`);
    assert.match(`${refusal.code} ${refusal.message}`, status, `${name}: ${refusal.code} ${refusal.message}`);
    step(`refused ${name}`);
  }
  // The same client with the right token and a loopback origin is served.
  const client = await connect(http(url, { Authorization: `Bearer ${token}`, Origin: 'http://127.0.0.1' }), 'loopback origin');
  await client.close();
}

async function main() {
  if (mode === 'http') {
    const [url, token, savePath] = args;
    const client = await connect(http(url, { Authorization: `Bearer ${token}` }), 'http');
    await listsAndPings(client, 'http');
    await everyTool(client, 'http', savePath);
    await client.close();
  } else if (mode === 'refused') {
    await refused(args[0], args[1]);
  } else if (mode === 'stdio') {
    const transport = new StdioClientTransport({ command: args[0], args: [], env: process.env, stderr: 'inherit' });
    const client = await connect(transport, 'stdio');
    await listsAndPings(client, 'stdio');
    await everyTool(client, 'stdio');
    // The server restarts on another port with another token; the relay
    // reads mcp.json again for the next message and follows it.
    console.log('restart-now');
    const input = readline.createInterface({ input: process.stdin });
    for await (const line of input) if (line.trim() === 'go') break;
    input.close();
    await listsAndPings(client, 'after restart');
    await client.close();
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error && error.stack ? error.stack : String(error));
    process.exit(1);
  });
