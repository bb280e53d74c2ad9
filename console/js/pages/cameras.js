// Cameras: the channels' cameras; add, edit, delete; the streams of one
// channel.

import { getJson, expectOk, ApiError } from '../api.js';
import { h, section, table, field, input, number, select, checkbox, button, notice, say, confirmDialog } from '../dom.js';
import { channels } from '../common.js';
import { connected } from './overview.js';

export const title = 'Cameras';

const PROTOCOLS = [[0, 'ONVIF'], [1, 'RTSP'], [2, 'QXSF']];
const TRANSPORTS = [[0, 'UDP'], [1, 'TCP']];
// The stored settings of a channel can be read for the first eight only.
const STORED_CHANNELS = 8;

function cameraForm(cam, chans, onSaved, status) {
    const editing = !!cam;
    const c = cam || { id: chans.length ? chans[0].id : 0, enable: 1, protocol: 0, managePort: 80, transmitProtocol: 1, syncTime: 1, subRtspEnable: 1 };
    const chan = editing ? null : select('id', chans.map((x) => [x.id, `Channel ${x.id + 1}`]), c.id);
    const name = input('name', c.name || '', { maxlength: 31 });
    const enable = checkbox('enable', c.enable !== 0);
    const proto = select('camProtocol', PROTOCOLS, c.model !== undefined ? c.model : c.protocol);
    const addr = input('ipAddr', c.ipAddr || '', { maxlength: 31, inputmode: 'url', required: true });
    const port = number('managePort', c.managePort, { min: 0, max: 65535 });
    const transport = select('transmitProtocol', TRANSPORTS, c.transmitProtocol);
    const user = input('userName', c.userName || '', { maxlength: 63, autocomplete: 'off' });
    const pw = input('password', c.password || '', { type: 'password', maxlength: 32, autocomplete: 'off' });
    const sync = checkbox('syncTime', c.syncTime === 1);
    const mainUrl = input('mainrtspurl', c.mainRtspUrl || '', { maxlength: 255 });
    const subUrl = input('subrtspurl', c.subRtspUrl || '', { maxlength: 255 });
    const rtsp = h('div', { class: 'row' }, field('Main stream RTSP address', mainUrl), field('Sub stream RTSP address', subUrl));
    const showRtsp = () => { rtsp.hidden = proto.value !== '1'; };
    proto.addEventListener('change', showRtsp);
    showRtsp();
    const save = button(editing ? 'Save camera' : 'Add camera', async () => {
        if (!addr.value.trim()) { say(status, 'Enter the camera address.', 'error'); addr.focus(); return; }
        const body = {
            id: editing ? c.id : Number(chan.value), name: name.value, enable: enable.checked ? 1 : 0,
            camProtocol: Number(proto.value), ipAddr: addr.value.trim(), managePort: Number(port.value) || 0,
            transmitProtocol: Number(transport.value), userName: user.value, password: pw.value,
            syncTime: sync.checked ? 1 : 0, enableSubStream: 1,
        };
        // The RTSP fields go together; those the form does not show keep
        // what the channel had.
        if (body.camProtocol === 1) {
            Object.assign(body, { mainrtspurl: mainUrl.value, subrtspurl: subUrl.value,
                mainRtspPort: c.mainRtspPort || 554, mainSourcePath: c.mainSourcePath || '',
                subRtspPort: c.subRtspPort || 554, subSourcePath: c.subSourcePath || '' });
        }
        // An edit takes new credentials only when told to.
        if (editing) body.type = 0;
        try {
            say(status, 'Saving…', 'busy');
            await expectOk(editing ? '2003' : '2004', { json: body });
            await onSaved(`Camera of channel ${body.id + 1} saved.`);
        } catch (e) { say(status, e.message, 'error'); }
    }, { id: editing ? 'camera-save' : 'camera-add' });
    return h('form', { onsubmit: (e) => { e.preventDefault(); save.click(); } },
        h('div', { class: 'row' }, chan ? field('Channel', chan) : null, field('Name', name),
            h('label', { class: 'check' }, enable, 'In use')),
        h('div', { class: 'row' }, field('Protocol', proto), field('Address', addr), field('Port', port), field('Transport', transport)),
        rtsp,
        h('div', { class: 'row' }, field('Camera user name', user), field('Camera password', pw), h('label', { class: 'check' }, sync, 'Set the camera clock from the recorder')),
        h('div', { class: 'row' }, save));
}

function streamForm(info, status) {
    const part = (key, title, prefix) => {
        const s = info[key] || {};
        const res = Array.isArray(s.res) ? s.res : [];
        const resSel = select(prefix + 'Res', res.map((r, i) => [i, r.name]), s.curRes);
        const fps = number(prefix + 'Framerate', s.framerate, { min: s.framerateMin, max: s.framerateMax });
        const rate = number(prefix + 'Bitrate', s.bitrate, { min: s.bitrateMin, max: s.bitrateMax });
        const gop = number(prefix + 'Iframe', s.iframeinterval, { min: 1 });
        const ctrl = select(prefix + 'Ctrl', [[0, 'constant'], [1, 'variable']], s.bitrateCtrl);
        const el = h('fieldset', {}, h('legend', {}, title),
            h('div', { class: 'row' }, field('Resolution', resSel), field(`Frame rate (${s.framerateMin}–${s.framerateMax})`, fps),
                field(`Bit rate, kbit/s (${s.bitrateMin}–${s.bitrateMax})`, rate), field('Key frame interval', gop), field('Bit rate control', ctrl)));
        el.values = () => {
            const r = res[Number(resSel.value)] || { width: 0, height: 0 };
            return { width: r.width, height: r.height, framerate: Number(fps.value), bitrate: Number(rate.value), gop: Number(gop.value), ctrl: Number(ctrl.value) };
        };
        return el;
    };
    const main = part('main', 'Main stream', 'main');
    const sub = part('sub', 'Sub stream', 'sub');
    const subOn = checkbox('subEnable', info.subEnable === 1);
    const audio = checkbox('audioEnable', info.audioEnable === 1);
    const save = button('Save streams', async () => {
        const m = main.values(), s = sub.values();
        const body = {
            id: info.id, videoTypeEnable: info.videoTypeEnable, subEnable: subOn.checked ? 1 : 0, audioEnable: audio.checked ? 1 : 0, fisheyeType: 0,
            mainVideoType: info.mainVideoType, mainResWidth: m.width, mainResHeight: m.height, mainFramerate: m.framerate,
            mainBitrate: m.bitrate, IframeInterval: m.gop, bitrateControl: m.ctrl, SmartStream: info.SmartStream, SmartStreamLevel: info.SmartStreamLevel,
            subVideoType: info.subVideoType, subResWidth: s.width, subResHeight: s.height, subFramerate: s.framerate,
            subBitrate: s.bitrate, subIframeInterval: s.gop, SubBitrateControl: s.ctrl, SubSmartStream: info.SubSmartStream, SubSmartStreamLevel: info.SubSmartStreamLevel,
        };
        try {
            say(status, 'Sending the settings to the camera…', 'busy');
            const ans = await getJson('2010', { json: body });
            if (typeof ans.res !== 'string' || ans.res[info.id] !== '1') throw new ApiError('The camera did not take the new stream settings.');
            say(status, `The camera of channel ${info.id + 1} took the new stream settings.`, 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    });
    return h('form', { onsubmit: (e) => { e.preventDefault(); save.click(); } }, main, sub,
        h('div', { class: 'row' }, h('label', { class: 'check' }, subOn, 'Sub stream on'), h('label', { class: 'check' }, audio, 'Audio on')),
        h('div', { class: 'row' }, save));
}

export async function render(root) {
    const status = notice();
    const listCard = section('Cameras', status);
    const formCard = section('Add a camera');
    const streamStatus = notice();
    const streamBody = h('div', {});
    const chans = await channels();
    const streamChan = select('chnid', chans.filter((c) => c.id < STORED_CHANNELS).map((c) => [c.id, `Channel ${c.id + 1}${c.name ? ' — ' + c.name : ''}`]), 0);
    const loadStream = async () => {
        streamBody.replaceChildren(h('p', {}, 'Asking the camera…'));
        try {
            const info = await getJson('2009', { json: { chnid: Number(streamChan.value) } });
            streamBody.replaceChildren(streamForm(info, streamStatus));
            say(streamStatus, '');
        } catch (e) { streamBody.replaceChildren(); say(streamStatus, e.message, 'error'); }
    };
    streamChan.addEventListener('change', loadStream);
    const streamCard = section('Streams', streamStatus, field('Channel', streamChan), streamBody);
    root.append(listCard, formCard, streamCard);

    const load = async (message) => {
        const d = await getJson('2001');
        const list = Array.isArray(d.IPC) ? d.IPC : [];
        const rows = list.map((c) => [String(c.id + 1), c.name, `${c.ipAddr}:${c.managePort}`, c.vendor, c.model, connected(c),
            h('div', { class: 'row' },
                c.id < STORED_CHANNELS ? button('Edit', async () => {
                    try {
                        const stored = await getJson('2000', { json: { chnid: c.id } });
                        formCard.replaceChildren(h('h2', {}, `Edit the camera of channel ${c.id + 1}`), cameraForm(stored, chans, load, status));
                        formCard.querySelector('input').focus();
                    } catch (e) { say(status, e.message, 'error'); }
                }, { class: 'secondary', 'aria-label': `Edit channel ${c.id + 1}` }) : null,
                c.id < STORED_CHANNELS ? button('Delete', async () => {
                    if (!await confirmDialog(`Remove the camera from channel ${c.id + 1}${c.name ? ' (' + c.name + ')' : ''}?`, 'Remove')) return;
                    try {
                        await expectOk('2005', { json: { chnid: c.id } });
                        await load(`Channel ${c.id + 1} cleared.`);
                    } catch (e) { say(status, e.message, 'error'); }
                }, { class: 'danger', 'aria-label': `Delete channel ${c.id + 1}` }) : null)]);
        listCard.replaceChildren(h('h2', {}, 'Cameras'), status,
            list.length ? table('Cameras', ['Channel', 'Name', 'Address', 'Protocol', 'Model', 'Connection', 'Actions'], rows, { id: 'cameras-table' }) : h('p', {}, 'No cameras.'));
        const taken = new Set(list.map((c) => c.id));
        const free = chans.filter((c) => !taken.has(c.id));
        formCard.replaceChildren(h('h2', {}, 'Add a camera'), free.length ? cameraForm(null, free, load, status) : h('p', {}, 'Every channel has a camera.'));
        if (message) say(status, message, 'ok');
    };
    await load();
    await loadStream();
}
