// zarvel-cli render's --phaser-multiatlas file loaded by Phaser's own texture code, as
// load.multiatlas does it: each entry of "textures" matched to its image (found by its URL
// under the path given, the JSON's folder), then parsed by Phaser's JSON array parser into
// one texture of several sources. Every frame of every page is there, on its page, with the
// rectangle, trim and origin of the sheet JSON, and the animations name frames that exist.
// Usage: node multiatlas.mjs ZARVEL_CLI ITEMFOLDER (an item of 4 sit_ and 8 walk_ frames)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// Phaser's texture code asks the browser's window and classes what a source is; Node has none.
globalThis.window ??= globalThis;
for (const name of ['HTMLCanvasElement', 'HTMLImageElement', 'HTMLVideoElement', 'WebGLTexture', 'ImageData'])
    globalThis[name] ??= class {};
const require = createRequire(import.meta.url);
let Texture;
let JSONArray;
try {
    Texture = require('phaser/src/textures/Texture.js');
    JSONArray = require('phaser/src/textures/parsers/JSONArray.js');
} catch (error) {
    console.error(`Phaser cannot be loaded (${error.message}): run "bash scripts/setup.sh test"`);
    process.exit(1);
}

const [cli, item] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'zarvel-phaser-'));

function pngSize(path) {
    const bytes = readFileSync(path);
    assert.equal(bytes.toString('latin1', 12, 16), 'IHDR', `${path} is no PNG`);
    return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

try {
    mkdirSync(join(work, 'pages'));
    const multi = join(work, 'puppy.multi.json');
    execFileSync(cli, ['render', item, '--variant', 'both', '--background', 'transparent', '--trim', '--max-size', '128',
        '--sheet', join(work, 'pages', 'puppy.png'), '--json', join(work, 'pages', 'puppy.json'),
        '--phaser-multiatlas', multi], { stdio: 'inherit' });
    const data = JSON.parse(readFileSync(multi, 'utf8'));
    assert.ok(data.textures.length > 1, 'several pages');

    // load.multiatlas(key, url, path): the images under `path`, here the JSON's folder.
    const path = pathToFileURL(join(work, '/'));
    const images = data.textures.map((entry) => pngSize(fileURLToPath(new URL(entry.image, path))));
    const manager = { game: { renderer: null, config: {} }, emit() {} };
    const texture = new Texture(manager, 'puppy', images, images[0].width, images[0].height);
    data.textures.forEach((entry, i) => {
        assert.deepEqual([entry.size.w, entry.size.h], [images[i].width, images[i].height], entry.image);
        JSONArray(texture, i, entry);
    });

    // The sheet JSONs of the pages, for what each frame should be.
    const expected = {};
    for (let page = 0; page < data.textures.length; ++page) {
        const json = JSON.parse(readFileSync(join(work, 'pages', page === 0 ? 'puppy.json' : `puppy-${page}.json`), 'utf8'));
        for (const [key, frame] of Object.entries(json.frames))
            expected[key] = { page, frame };
    }
    const names = texture.getFrameNames();
    assert.deepEqual(names.sort(), Object.keys(expected).sort());
    assert.equal(names.length, 24);
    for (const name of names) {
        const frame = texture.get(name);
        const { page, frame: json } = expected[name];
        assert.equal(frame.sourceIndex, page, `${name} on its page`);
        assert.deepEqual([frame.cutX, frame.cutY, frame.cutWidth, frame.cutHeight],
            [json.frame.x, json.frame.y, json.frame.w, json.frame.h], name);
        assert.deepEqual([frame.realWidth, frame.realHeight], [161, 121], `${name}: the untrimmed size`);
        assert.deepEqual([frame.x, frame.y], [json.spriteSourceSize.x, json.spriteSourceSize.y], `${name}: its trim`);
        assert.ok(frame.customPivot, `${name}: the puppy's anchor is its origin`);
        assert.deepEqual([frame.pivotX, frame.pivotY], [json.pivot.x, json.pivot.y], name);
    }
    for (const [animation, keys] of Object.entries(data.animations)) {
        assert.equal(keys.length, animation.endsWith('walk') ? 8 : 4, animation);
        for (const key of keys)
            assert.ok(texture.has(key), `${animation}: ${key}`);
    }
    console.log(`Phaser multiatlas: 24 frames on ${data.textures.length} pages, 4 animations`);
} finally {
    rmSync(work, { recursive: true, force: true });
}
